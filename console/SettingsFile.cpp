#include "SettingsFile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrin::console {

namespace {

constexpr char kFileBelowConfig[] = "/kestrin/registry.reg";

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0')
    return std::nullopt;
  return std::string(value);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SettingsEnvironment ProcessSettingsEnvironment() {
  SettingsEnvironment environment;
  environment.registry = Variable("KESTRIN_REGISTRY");
  environment.configHome = Variable("XDG_CONFIG_HOME");
  environment.home = Variable("HOME");
  if (!environment.home) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] != '\0')
      environment.home = std::string(found->pw_dir);
  }
  return environment;
}

bool ChooseSettingsFile(const SettingsEnvironment& environment, std::string& path,
                        std::string& error) {
  path.clear();
  if (environment.registry && !environment.registry->empty()) {
    const std::string& chosen = *environment.registry;
    struct stat info {};
    if (::stat(chosen.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      error = "KESTRIN_REGISTRY names the folder " + chosen + "; it must name the settings file";
      return false;
    }
    const std::string folder = FolderOf(chosen);
    if (::stat(folder.c_str(), &info) != 0) {
      error = "KESTRIN_REGISTRY names a file in " + folder +
              (errno == ENOENT ? std::string(", a folder that does not exist")
                               : ", which cannot be used: " + std::string(std::strerror(errno)));
      return false;
    }
    if (!S_ISDIR(info.st_mode)) {
      error = "KESTRIN_REGISTRY names a file in " + folder + ", which is not a folder";
      return false;
    }
    path = chosen;
    return true;
  }
  if (environment.configHome && !environment.configHome->empty() &&
      environment.configHome->front() == '/')
    path = *environment.configHome + kFileBelowConfig;
  else if (environment.home && !environment.home->empty())
    path = *environment.home + "/.config" + kFileBelowConfig;
  return true;
}

SettingsFileStamp StampSettingsFile(const std::string& path) {
  SettingsFileStamp stamp;
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0)
    return stamp;
  stamp.exists = true;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::int64_t>(info.st_size);
  stamp.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = info.st_mtim.tv_nsec;
  stamp.changedSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
  stamp.changedNanoseconds = info.st_ctim.tv_nsec;
  return stamp;
}

std::string UnsavedSettingsWarning(const std::string& path) {
  const std::string prefix = "kestrin: warning: the settings could not be saved";
  if (path.empty())
    return prefix + ": there is no home folder to keep them in (KESTRIN_REGISTRY names a file)";
  const std::string folder = FolderOf(path);
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return prefix + " in " + path + " (" + folder + ": " + std::strerror(errno) + ")";
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    return prefix + " in " + path + " (not a regular file)";
  return prefix + " in " + path;
}

}  // namespace kestrin::console

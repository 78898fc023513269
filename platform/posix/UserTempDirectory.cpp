#include "platform/posix/UserTempDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "text/TextWriter.h"

namespace kestrin {

namespace {

// Checks the directory at `path` without following a link in its place.
// Returns 0 when it is a directory of the effective user's that nobody else
// may use, else the error code that says why not.
int CheckPrivateDirectory(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return errno;
  if (S_ISLNK(info.st_mode))
    return ELOOP;
  // What is checked is what was opened, whatever took the name meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return errno;
  int error = 0;
  if (::fstat(fd, &info) != 0)
    error = errno;
  else if (!S_ISDIR(info.st_mode))
    error = ENOTDIR;
  else if (info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0)
    error = EPERM;
  ::close(fd);
  return error;
}

// Makes the directory `path` for the user alone when it is missing, then
// checks it. Returns 0 when it may be used, else the error code.
int MakePrivateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return errno;
  return CheckPrivateDirectory(path);
}

// `path` without trailing separators ("/" stays "/").
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// The per-user directory's path, without the trailing separator.
std::string ChooseDirectory() {
  // The runtime directory is the user's alone by definition; it is checked
  // all the same, and passed over when it is not.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    const std::string base = WithoutTrailingSlashes(runtime);
    if (CheckPrivateDirectory(base) == 0)
      return (base == "/" ? "" : base) + "/kestrin";
  }
  const char* shared = std::getenv("TMPDIR");
  std::string base =
      WithoutTrailingSlashes(shared != nullptr && shared[0] != '\0' ? shared : "/tmp");
  if (base == "/")
    base.clear();
  return base + "/kestrin-" + std::to_string(::geteuid());
}

}  // namespace

std::uint32_t UserTempDirectory(char* buffer, std::uint32_t size, std::uint32_t& error) {
  if (size == 0) {
    error = ENAMETOOLONG;
    return 0;
  }
  const std::string directory = ChooseDirectory();
  // Checked before anything is made, so that a path that could not be handed
  // back leaves nothing behind.
  TextWriter path(buffer, size);
  path.Append(directory);
  path.AppendChar('/');
  path.AppendNul();
  if (path.Overflowed()) {
    error = ENAMETOOLONG;
    return 0;
  }
  if (const int failed = MakePrivateDirectory(directory); failed != 0) {
    error = static_cast<std::uint32_t>(failed);
    return 0;
  }
  return static_cast<std::uint32_t>(directory.size() + 1);
}

}  // namespace kestrin

#include "platform/posix/RegistryStorage.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrin {

namespace {

// A settings file is a few hundred bytes; anything near this is not one.
constexpr off_t kLargestFile = 16 * 1024 * 1024;
constexpr int kDamagedCopies = 100;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

// Creates the folder and those above it that are missing, for the owner only.
// Folders that exist already keep their modes.
bool MakeFolders(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0)
    return S_ISDIR(info.st_mode);
  if (errno != ENOENT)
    return false;
  const std::string parent = ParentOf(folder);
  if (parent != folder && !MakeFolders(parent))
    return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Copies the bytes of `from` into the new file `to`, which must not exist.
// Returns 1 on success, 0 when `to` exists, -1 on any other failure.
int CopyToNewFile(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0)
    return -1;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int why = errno;
    ::close(in);
    return why == EEXIST ? 0 : -1;
  }
  bool ok = true;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      ok = false;
    if (n <= 0)
      break;
    if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
  }
  ok = ::fsync(out) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok)
    ::unlink(to.c_str());
  return ok ? 1 : -1;
}

// Keeps the damaged file `target` under a name of its own beside it. Returns
// true when a copy is kept (or there is no file left to keep).
bool KeepDamagedCopy(const std::string& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0)
    return errno == ENOENT;  // gone: nothing left to keep
  if (!S_ISREG(info.st_mode))
    return false;
  for (int i = 0; i < kDamagedCopies; ++i) {
    std::string copy = target + ".damaged";
    if (i > 0) {
      // Appended piece by piece: GCC 12 at -O2 warns wrongly (-Wrestrict)
      // about "." + std::to_string(i).
      copy += '.';
      copy += std::to_string(i);
    }
    // A second name for the same file keeps it whole at no cost; where links
    // are not possible, its bytes are copied.
    if (::link(target.c_str(), copy.c_str()) == 0)
      return true;
    if (errno == EEXIST)
      continue;
    const int copied = CopyToNewFile(target, copy);
    if (copied == 1)
      return true;
    if (copied < 0)
      return false;
  }
  return false;
}

// Reads the registry file `path` into `out`. Returns false, with `out` empty,
// when the file is there but damaged; a missing file is an empty registry.
bool ReadRegistry(const std::string& path, RegistryContents& out) {
  out.keys.clear();
  // Not blocking on a pipe put in the file's place.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return errno == ENOENT;
  std::string text;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestFile;
  if (ok) {
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // The file may change size under us; what is read is what counts.
    for (;;) {
      if (done == text.size()) {
        if (text.size() > static_cast<std::size_t>(kLargestFile)) {
          ok = false;
          break;
        }
        text.resize(text.size() + 4096);
      }
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        ok = false;
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    text.resize(done);
  }
  ::close(fd);
  if (ok && ParseRegistryText(text, out))
    return true;
  out.keys.clear();
  return false;
}

// An exclusive lock on the lock file `path`, let go when the object goes.
class WriterLock {
 public:
  WriterLock(const std::string& path, std::chrono::milliseconds wait) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0600);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
      return;
    // Polled rather than waited for, so that the wait has an end.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno == EINTR)
        continue;
      if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
        return;
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }
  ~WriterLock() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace

RegistryStorage::RegistryStorage() = default;

RegistryStorage::RegistryStorage(std::string path, std::chrono::milliseconds lockWait)
    : path_(std::move(path)), pathKnown_(true), lockWait_(lockWait) {}

std::string RegistryStorage::DefaultPath() {
  const char* chosen = std::getenv("KESTRIN_REGISTRY");
  if (chosen != nullptr && chosen[0] != '\0')
    return chosen;
  // A relative XDG_CONFIG_HOME is not valid and is ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/')
    return std::string(config) + "/kestrin/registry.reg";
  const char* home = std::getenv("HOME");
  std::string homeFolder;
  if (home != nullptr && home[0] != '\0') {
    homeFolder = home;
  } else {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] != '\0') {
      homeFolder = found->pw_dir;
    }
  }
  if (homeFolder.empty())
    return {};
  return homeFolder + "/.config/kestrin/registry.reg";
}

const std::string& RegistryStorage::Path() {
  if (!pathKnown_) {
    path_ = DefaultPath();
    pathKnown_ = true;
  }
  return path_;
}

bool RegistryStorage::Read(RegistryContents& out) {
  const std::string& path = Path();
  if (path.empty()) {
    out.keys.clear();
    return true;
  }
  return ReadRegistry(path, out);
}

bool RegistryStorage::Update(const std::function<void(RegistryContents&)>& change,
                             RegistryContents& now) {
  const std::string& path = Path();
  if (path.empty())
    return false;
  // A link to the file (a kept dotfile, say) stays a link: its target is
  // replaced.
  std::string target = path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  const std::string folder = ParentOf(target);
  if (!MakeFolders(folder))
    return false;

  const WriterLock lock(target + ".lock", lockWait_);
  if (!lock.Held())
    return false;
  RegistryContents contents;
  const bool damaged = !ReadRegistry(target, contents);
  change(contents);

  std::string temporary = target + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0)
    return false;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  const std::string text = FormatRegistryText(contents);
  bool ok = ::fchmod(fd, 0600) == 0;
  ok = ok && WriteAll(fd, text);
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && (!damaged || KeepDamagedCopy(target));
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The new name itself must survive a crash too.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  now = std::move(contents);
  return true;
}

}  // namespace kestrin

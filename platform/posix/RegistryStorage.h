// Where the POSIX registry file lives and how it is read and replaced on
// disk. The file is at $KESTRIN_REGISTRY when that is set, else at
// $XDG_CONFIG_HOME/kestrin/registry.reg, else ~/.config/kestrin/registry.reg.
//
// The file is replaced whole and atomically (a new file beside it, flushed,
// renamed over the old one), never rewritten in place; it is made readable by
// its owner only, and so are folders that have to be created for it. A link
// at the path stays a link: its target is replaced.
//
// Every change is made under an exclusive advisory lock (flock) on the file
// <name>.lock beside the file, which is created for the owner only and left
// in place: the file is read as it is at that moment, changed and replaced
// before the lock is let go. So two processes changing the file at the same
// time both keep their changes, each made to the other's file. Readers take
// no lock; they always see a whole file, the old or the new.
//
// A file that cannot be read, or does not parse completely, is damaged: none
// of its values can be read, and the first change keeps the damaged file
// beside the new one, as <name>.damaged (or .damaged.1 up to .damaged.99);
// when no such copy can be kept, nothing is written.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/posix/RegistryText.h"

namespace kestrin {

class RegistryStorage {
 public:
  // How long a change waits for another process's change to finish before it
  // gives up: long enough for any real save, short enough that a process
  // stopped while holding the lock cannot freeze the editor.
  static constexpr std::chrono::milliseconds kLockWait{5000};

  // The file at the path the environment names, looked up when first needed.
  RegistryStorage();
  // The file at `path`; a change waits at most `lockWait` for the lock.
  explicit RegistryStorage(std::string path, std::chrono::milliseconds lockWait = kLockWait);
  RegistryStorage(const RegistryStorage&) = delete;
  RegistryStorage& operator=(const RegistryStorage&) = delete;

  // The path of the file: $KESTRIN_REGISTRY, or the XDG configuration folder's
  // kestrin/registry.reg. Empty when neither it nor a home folder is known.
  static std::string DefaultPath();

  // The path in use (after DefaultPath when none was given).
  const std::string& Path();

  // Reads the file into `out`. Returns true with what it holds, or with an
  // empty registry when there is no file (or no path); returns false, with
  // `out` empty, when the file is damaged.
  bool Read(RegistryContents& out);

  // Changes the file: under the lock, reads it as it is now (an empty registry
  // when it is missing or damaged), lets `change` edit those contents, and
  // replaces the file with the result, keeping a damaged file as a copy
  // first. Returns true with `now` holding the new contents; returns false,
  // with nothing changed on disk and `now` untouched, when there is no path,
  // a folder cannot be made, the lock is not had within the wait, the new file
  // cannot be written in full, or a damaged file cannot be kept.
  bool Update(const std::function<void(RegistryContents&)>& change, RegistryContents& now);

 private:
  std::string path_;
  bool pathKnown_ = false;
  std::chrono::milliseconds lockWait_ = kLockWait;
};

}  // namespace kestrin

// Where the POSIX registry file lives and how it is read and replaced on
// disk. The file is at $KESTRIN_REGISTRY when that is set, else at
// $XDG_CONFIG_HOME/kestrin/registry.reg, else ~/.config/kestrin/registry.reg.
//
// The file is replaced whole and atomically (a new file beside it, flushed,
// renamed over the old one), never rewritten in place; it is made readable by
// its owner only, and so are folders that have to be created for it. A link
// at the path stays a link: its target is replaced.
//
// A file that cannot be read, or does not parse completely, is damaged: none
// of its values can be read, and the first replacement keeps the damaged file
// beside the new one, as <name>.damaged (or .damaged.1 up to .damaged.99);
// when no such copy can be kept, nothing is written.
#pragma once

#include <string>

#include "platform/posix/RegistryText.h"

namespace kestrin {

class RegistryStorage {
 public:
  // The file at the path the environment names, looked up when first needed.
  RegistryStorage();
  // The file at `path`.
  explicit RegistryStorage(std::string path);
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

  // Replaces the file with `contents`, first keeping the file there as a
  // damaged copy when `damaged` is set. Returns true when the new file is in
  // place; false when nothing was changed on disk (no path, a folder cannot
  // be made, the new file cannot be written in full, the damaged copy cannot
  // be kept).
  bool Replace(const RegistryContents& contents, bool damaged);

 private:
  std::string path_;
  bool pathKnown_ = false;
};

}  // namespace kestrin

// The current user's own directory for temporary files on POSIX systems,
// where report files are made so that no other user can read them, take
// their names first or put a link in their way.
//
// It is $XDG_RUNTIME_DIR/kestrin when $XDG_RUNTIME_DIR names a directory of
// the user's own closed to everyone else (as login managers make it), and
// otherwise ${TMPDIR:-/tmp}/kestrin-<effective uid>. The directory is made
// when missing (mode 0700) and checked every time: it must be a real
// directory, not a link, owned by the effective user, with no rights for the
// group or others. A directory of that name that fails the check is not used
// and not changed, and no other name is tried: the failure is reported, so
// that a directory put in the user's way shows rather than being passed by.
#pragma once

#include <cstdint>

namespace kestrin {

// Writes the directory's path, ending in '/', into `buffer` of `size` bytes
// with its terminating NUL, making the directory when missing. Returns the
// path's length. Returns 0, with `error` set to the system's error code, when
// the directory cannot be made (the code of mkdir), is a link (ELOOP) or no
// directory (ENOTDIR), belongs to someone else or is open to the group or
// others (EPERM), or its path does not fit (ENAMETOOLONG).
std::uint32_t UserTempDirectory(char* buffer, std::uint32_t size, std::uint32_t& error);

}  // namespace kestrin

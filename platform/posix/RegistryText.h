// The text of the POSIX registry file: the Windows registry's export format,
// read and written so that a person can read and edit it and the exact data
// bytes and sizes survive:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Far\Plugins\Kestrin]
//   "User"="scott"
//   "AutoDisconnect"=dword:00000001
//   "Odd"=hex(1):41,42
//
// A text value ("Name"="text", with \\ and \" escaped) stands for the text and
// one terminating NUL, of type REG_SZ; dword: is a REG_DWORD of exactly four
// bytes; any other data, a text without its terminator or with bytes a line
// cannot hold included, is written as hex(N): (hex: for REG_BINARY) with the
// type N and every byte, long lists continued on the next line after ",\".
// @ is the key's unnamed value; lines starting with ';' are comments. The
// header of version 5 exports and a UTF-8 byte order mark are read too.
//
// Names of keys and values are matched without regard to ASCII case, as the
// Windows registry does. Nothing here touches a file: RegistryStorage keeps
// the text on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

struct RegistryEntry {
  std::string name;  // "" for the key's unnamed value
  std::uint32_t type = 0;
  std::string data;  // the stored bytes, exactly
};

struct RegistrySection {
  std::string path;  // with the hive: HKEY_CURRENT_USER\Software\...
  std::vector<RegistryEntry> values;
};

// The keys of a registry file in the order of the file, each path once.
struct RegistryContents {
  std::vector<RegistrySection> keys;
};

// Keys and values are found as the registry finds them, without regard to
// the case of ASCII letters.

// The key `path` (with the hive) in `contents`, or null.
RegistrySection* FindRegistryKey(RegistryContents& contents, std::string_view path);

// The key `path` in `contents`, added at the end when missing.
RegistrySection& RegistryKeyMadeIfMissing(RegistryContents& contents, std::string_view path);

// The value `name` of `key`, or null.
const RegistryEntry* FindRegistryValue(const RegistrySection& key, std::string_view name);

// Gives `key` the value `entry`: the type and data of the value of that name
// are replaced (its name kept as it was first stored, as the registry keeps
// it), or the value is added at the end.
void SetRegistryValue(RegistrySection& key, const RegistryEntry& entry);

// Reads the text of a registry file into `out` (replacing what it held).
// Returns false, leaving `out` empty, when the text is not a complete registry
// file; an empty text (nothing but blanks) is an empty registry. Keys given
// more than once are merged, and a value given again replaces the earlier one.
bool ParseRegistryText(std::string_view text, RegistryContents& out);

// The text of a registry file holding `contents`, which ParseRegistryText
// reads back to the same keys and values. Names holding a line end or another
// control character cannot be written: such keys and values must not be in
// `contents` (ParseRegistryText and RegistryFile never put them there).
std::string FormatRegistryText(const RegistryContents& contents);

// True when a line of the file can hold `name` as a key part or value name:
// it has no line end or other control byte.
bool IsWritableRegistryName(std::string_view name);

// True when `path` is a key path the file can hold: parts separated by single
// backslashes, none empty, no control bytes.
bool IsValidRegistryKeyPath(std::string_view path);

}  // namespace kestrin

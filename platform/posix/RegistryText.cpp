#include "platform/posix/RegistryText.h"

#include <cstdio>
#include <optional>
#include <unordered_map>

#include "text/AsciiCase.h"

namespace kestrin {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kHeaderVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uint32_t kTypeText = 1;
constexpr std::uint32_t kTypeBinary = 3;
constexpr std::uint32_t kTypeNumber = 4;
// Hex lists are wrapped the way the registry editor wraps them.
constexpr std::size_t kLineWidth = 80;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

std::string Folded(std::string_view s) {
  std::string folded(s);
  ToLowerAscii(folded);
  return folded;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// One to eight hex digits and nothing else.
bool ParseHexNumber(std::string_view digits, std::uint32_t& value) {
  if (digits.empty() || digits.size() > 8)
    return false;
  value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0)
      return false;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return true;
}

// Reads a quoted text at the start of `s` (which starts with the quote),
// undoing the \\ and \" escapes. Returns the bytes consumed, 0 when the text
// is not closed on this line or holds another escape.
std::size_t ParseQuoted(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"')
      return i + 1;
    if (c == '\\') {
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
        return 0;
      out.push_back(s[++i]);
    } else {
      out.push_back(c);
    }
  }
  return 0;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"')
      out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// Data that "Name"="text" holds exactly: a terminated text whose bytes stay
// on one line and read well.
bool FitsPlainText(const RegistryEntry& entry) {
  if (entry.type != kTypeText || entry.data.empty() || entry.data.back() != '\0')
    return false;
  for (std::size_t i = 0; i + 1 < entry.data.size(); ++i) {
    const auto c = static_cast<unsigned char>(entry.data[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F)
      return false;
  }
  return true;
}

// The lines of a text, without their line ends (LF or CR LF).
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}
  bool Next(std::string_view& line) {
    if (done_)
      return false;
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
      line = rest_;
      done_ = true;
    } else {
      line = rest_.substr(0, end);
      rest_.remove_prefix(end + 1);
    }
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    return true;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

// The keys being read, with indexes so that a large file is not quadratic.
class ContentsBuilder {
 public:
  explicit ContentsBuilder(RegistryContents& out) : out_(out) {}

  std::size_t Key(std::string_view path) {
    const auto [found, added] = keys_.try_emplace(Folded(path), out_.keys.size());
    if (added) {
      out_.keys.push_back(RegistrySection{std::string(path), {}});
      values_.emplace_back();
    }
    return found->second;
  }

  void Value(std::size_t key, std::string_view name, std::uint32_t type, std::string data) {
    auto& values = out_.keys[key].values;
    const auto [found, added] = values_[key].try_emplace(Folded(name), values.size());
    if (added) {
      values.push_back(RegistryEntry{std::string(name), type, std::move(data)});
    } else {
      values[found->second].type = type;
      values[found->second].data = std::move(data);
    }
  }

 private:
  RegistryContents& out_;
  std::unordered_map<std::string, std::size_t> keys_;
  std::vector<std::unordered_map<std::string, std::size_t>> values_;
};

// The data of a value line after its '='; hex lists may go on over the
// following lines, each but the last ending in a backslash.
bool ParseData(std::string_view data, LineReader& lines, std::uint32_t& type, std::string& out) {
  out.clear();
  if (!data.empty() && data.front() == '"') {
    const std::size_t used = ParseQuoted(data, out);
    if (used == 0 || !Trim(data.substr(used)).empty())
      return false;
    type = kTypeText;
    out.push_back('\0');
    return true;
  }
  constexpr std::string_view kDword = "dword:";
  if (SameIgnoringAsciiCase(data.substr(0, kDword.size()), kDword)) {
    std::uint32_t value = 0;
    if (!ParseHexNumber(Trim(data.substr(kDword.size())), value))
      return false;
    type = kTypeNumber;
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return true;
  }
  constexpr std::string_view kHex = "hex";
  if (!SameIgnoringAsciiCase(data.substr(0, kHex.size()), kHex))
    return false;
  data.remove_prefix(kHex.size());
  type = kTypeBinary;
  if (!data.empty() && data.front() == '(') {
    const std::size_t close = data.find(')');
    if (close == std::string_view::npos || !ParseHexNumber(data.substr(1, close - 1), type))
      return false;
    data.remove_prefix(close + 1);
  }
  if (data.empty() || data.front() != ':')
    return false;
  data.remove_prefix(1);

  std::string list;
  for (;;) {
    std::string_view part = TrimRight(data);
    if (part.empty() || part.back() != '\\') {
      list.append(part);
      break;
    }
    part.remove_suffix(1);
    list.append(part);
    std::string_view next;
    if (!lines.Next(next))
      return false;
    data = TrimLeft(next);
  }
  std::string_view items = Trim(list);
  if (items.empty())
    return true;
  for (;;) {
    const std::size_t comma = items.find(',');
    const std::string_view item = Trim(items.substr(0, comma));
    std::uint32_t byte = 0;
    if (item.size() > 2 || !ParseHexNumber(item, byte))
      return false;
    out.push_back(static_cast<char>(byte));
    if (comma == std::string_view::npos)
      return true;
    items.remove_prefix(comma + 1);
  }
}

}  // namespace

bool IsWritableRegistryName(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20)
      return false;
  }
  return true;
}

bool IsValidRegistryKeyPath(std::string_view path) {
  if (path.empty() || path.front() == '\\' || path.back() == '\\' ||
      path.find("\\\\") != std::string_view::npos) {
    return false;
  }
  return IsWritableRegistryName(path);
}

bool ParseRegistryText(std::string_view text, RegistryContents& out) {
  out.keys.clear();
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  ContentsBuilder contents(out);
  LineReader lines(text);
  bool sawHeader = false;
  std::optional<std::size_t> key;
  std::string name;
  std::string data;
  const auto fail = [&out] {
    out.keys.clear();
    return false;
  };
  std::string_view line;
  while (lines.Next(line)) {
    line = Trim(line);
    if (line.empty())
      continue;
    if (!sawHeader) {
      if (line != kHeader && line != kHeaderVersion5)
        return fail();
      sawHeader = true;
      continue;
    }
    if (line.front() == ';')
      continue;
    if (line.front() == '[') {
      if (line.size() < 2 || line.back() != ']')
        return fail();
      const std::string_view path = line.substr(1, line.size() - 2);
      // [-KEY] is an instruction to delete a key, not a key.
      if (!IsValidRegistryKeyPath(path) || path.front() == '-')
        return fail();
      key = contents.Key(path);
      continue;
    }
    if (!key || (line.front() != '"' && line.front() != '@'))
      return fail();
    std::size_t used = 1;
    name.clear();
    if (line.front() == '"') {
      used = ParseQuoted(line, name);
      if (used == 0 || !IsWritableRegistryName(name))
        return fail();
    }
    std::string_view rest = TrimLeft(line.substr(used));
    if (rest.empty() || rest.front() != '=')
      return fail();
    rest = TrimLeft(rest.substr(1));
    std::uint32_t type = 0;
    if (!ParseData(rest, lines, type, data))
      return fail();
    contents.Value(*key, name, type, std::move(data));
  }
  return true;
}

std::string FormatRegistryText(const RegistryContents& contents) {
  std::string out;
  out.append(kHeader);
  out.append("\n\n");
  char hex[16];
  for (const RegistrySection& key : contents.keys) {
    out.push_back('[');
    out.append(key.path);
    out.append("]\n");
    for (const RegistryEntry& value : key.values) {
      const std::size_t lineStart = out.size();
      if (value.name.empty())
        out.push_back('@');
      else
        AppendQuoted(out, value.name);
      out.push_back('=');
      if (FitsPlainText(value)) {
        AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
      } else if (value.type == kTypeNumber && value.data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 0; i < 4; ++i)
          number |= static_cast<std::uint32_t>(static_cast<unsigned char>(value.data[i]))
                    << (8 * i);
        std::snprintf(hex, sizeof hex, "dword:%08x", static_cast<unsigned>(number));
        out.append(hex);
      } else {
        if (value.type == kTypeBinary) {
          out.append("hex:");
        } else {
          std::snprintf(hex, sizeof hex, "hex(%x):", static_cast<unsigned>(value.type));
          out.append(hex);
        }
        std::size_t column = out.size() - lineStart;
        for (std::size_t i = 0; i < value.data.size(); ++i) {
          if (i > 0) {
            out.push_back(',');
            ++column;
            // Room for the next byte and a following ",\".
            if (column + 4 > kLineWidth) {
              out.append("\\\n  ");
              column = 2;
            }
          }
          std::snprintf(hex, sizeof hex, "%02x",
                        static_cast<unsigned>(static_cast<unsigned char>(value.data[i])));
          out.append(hex);
          column += 2;
        }
      }
      out.push_back('\n');
    }
    out.push_back('\n');
  }
  return out;
}

RegistrySection* FindRegistryKey(RegistryContents& contents, std::string_view path) {
  for (RegistrySection& key : contents.keys) {
    if (SameIgnoringAsciiCase(key.path, path))
      return &key;
  }
  return nullptr;
}

RegistrySection& RegistryKeyMadeIfMissing(RegistryContents& contents, std::string_view path) {
  if (RegistrySection* found = FindRegistryKey(contents, path))
    return *found;
  contents.keys.push_back(RegistrySection{std::string(path), {}});
  return contents.keys.back();
}

const RegistryEntry* FindRegistryValue(const RegistrySection& key, std::string_view name) {
  for (const RegistryEntry& value : key.values) {
    if (SameIgnoringAsciiCase(value.name, name))
      return &value;
  }
  return nullptr;
}

void SetRegistryValue(RegistrySection& key, const RegistryEntry& entry) {
  for (RegistryEntry& value : key.values) {
    if (SameIgnoringAsciiCase(value.name, entry.name)) {
      value.type = entry.type;
      value.data = entry.data;
      return;
    }
  }
  key.values.push_back(entry);
}

}  // namespace kestrin

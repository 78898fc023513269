/*
 * Maps NLS_LANG set names to the supported client character sets and converts text between those
 * sets and UTF-8. HighCharacter decodes high bytes of the single-byte sets through one table per
 * set, and ByteOf inverts the same table by searching it, so both directions agree. The two UTF-8
 * sets are copied byte for byte, with checks for what each cannot carry. EncodeFromUtf8 writes
 * into a separate buffer, while DecodeToUtf8InPlace first measures what fits and then rewrites the
 * buffer from its end.
 */
#include "oracle/ClientCharacterSet.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "text/AsciiCase.h"
#include "text/FixedText.h"
#include "text/Utf8.h"

namespace kestrin {

namespace {

// The characters of bytes 0x80 to 0x9F in code page 1252 (0: none); from
// 0xA0 on, the byte is the character, as in ISO 8859-1.
constexpr std::uint16_t kWin1252Low[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

// The characters of bytes 0x80 to 0xFF in code page 1251 (0: none).
constexpr std::uint16_t kWin1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The characters of bytes 0x80 to 0xFF in code page 866.
constexpr std::uint16_t kDos866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// One pair serves both directions: CharacterSetOfNlsLang searches by name, CharacterSetName by
// set.
struct NamedSet {
  const char* name;
  ClientCharacterSet set;
};

constexpr NamedSet kSets[] = {
    {"US7ASCII", ClientCharacterSet::Us7Ascii},
    {"WE8MSWIN1252", ClientCharacterSet::WeMsWin1252},
    {"CL8MSWIN1251", ClientCharacterSet::ClMsWin1251},
    {"RU8PC866", ClientCharacterSet::RuPc866},
    {"WE8ISO8859P1", ClientCharacterSet::WeIso8859P1},
    {"AL32UTF8", ClientCharacterSet::Al32Utf8},
    {"UTF8", ClientCharacterSet::Utf8},
};

// Above U+10FFFF, so it never equals a real character in ByteOf's search.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;

bool IsUtf8(ClientCharacterSet set) {
  return set == ClientCharacterSet::Al32Utf8 || set == ClientCharacterSet::Utf8;
}

// The character of a byte from 0x80 on in a single-byte set; kNoCharacter
// when the set does not define it.
char32_t HighCharacter(ClientCharacterSet set, unsigned char byte) {
  // Callers pass only bytes from 0x80, so i runs from 0 to 127, within the 128-entry tables.
  const std::size_t i = byte - 0x80u;
  switch (set) {
    case ClientCharacterSet::WeMsWin1252:
      if (i < std::size(kWin1252Low))
        return kWin1252Low[i] ? kWin1252Low[i] : kNoCharacter;
      // From index 32 (byte 0xA0) on, code page 1252 has no table: the byte is returned as the
      // character.
      return byte;
    case ClientCharacterSet::ClMsWin1251:
      return kWin1251High[i] ? kWin1251High[i] : kNoCharacter;
    case ClientCharacterSet::RuPc866:
      // No zero check here: every entry of this table is returned as it stands.
      return kDos866High[i];
    case ClientCharacterSet::WeIso8859P1:
      return byte;
    default:
      // US7ASCII and the UTF-8 sets have no single high byte.
      return kNoCharacter;
  }
}

// The byte of `c` in a single-byte set; -1 when the set lacks it.
int ByteOf(ClientCharacterSet set, char32_t c) {
  // Characters below 0x80 are taken as their own byte in every set.
  if (c < 0x80)
    return static_cast<int>(c);
  // A linear search over all 128 high bytes; the first match wins. For WE8ISO8859P1, U+00E9 finds
  // byte 0xE9, since that set returns each byte as its own character.
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    if (HighCharacter(set, static_cast<unsigned char>(byte)) == c)
      return static_cast<int>(byte);
  }
  return -1;
}

// Writes `c` as UTF-8 so that its last byte lands just before `end`; returns
// where it begins.
char* PutBefore(char* end, char32_t c) {
  char* at = end - Utf8Length(c);
  WriteUtf8(c, at);
  return at;
}

}  // namespace

// Only the text after the last dot names the set; with no dot the name stays empty, which means
// US7ASCII.
bool CharacterSetOfNlsLang(std::string_view nlsLang, ClientCharacterSet& set) {
  const std::size_t dot = nlsLang.rfind('.');
  std::string_view name;
  if (dot != std::string_view::npos) {
    name = nlsLang;
    name.remove_prefix(dot + 1);
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
    name.remove_suffix(1);
  // Also reached by a value ending in a dot or in blanks after it, as "AMERICAN_AMERICA.".
  if (name.empty()) {
    set = ClientCharacterSet::Us7Ascii;
    return true;
  }
  for (const NamedSet& known : kSets) {
    if (SameIgnoringAsciiCase(name, known.name)) {
      set = known.set;
      return true;
    }
  }
  return false;
}

const char* CharacterSetName(ClientCharacterSet set) {
  for (const NamedSet& known : kSets) {
    if (known.set == set)
      return known.name;
  }
  // Every enumerator is listed in kSets, so this is only for a value outside them.
  return "";
}

Encoding EncodeFromUtf8(ClientCharacterSet set, std::string_view text, char* out,
                        std::size_t capacity) {
  std::size_t written = 0;
  std::size_t at = 0;
  Encoding result = Encoding::Done;
  while (at < text.size()) {
    const std::size_t from = at;
    const char32_t c = ReadUtf8(text, at);
    // Stops at the first character the set cannot carry; the UTF8 set takes nothing above U+FFFF.
    if (c == kNotUtf8 || (set == ClientCharacterSet::Us7Ascii && c >= 0x80) ||
        (set == ClientCharacterSet::Utf8 && c > 0xFFFF)) {
      result = Encoding::NotInSet;
      break;
    }
    if (IsUtf8(set)) {
      const std::size_t n = at - from;
      // The `<=` keeps a byte for the NUL: with 4 bytes free, a 3-byte character fits and a 4-byte
      // one does not. written stays below capacity, so the subtraction cannot wrap.
      if (capacity - written <= n) {
        result = Encoding::TooLong;
        break;
      }
      std::memcpy(out + written, text.data() + from, n);
      written += n;
      continue;
    }
    const int byte = ByteOf(set, c);
    if (byte < 0) {
      result = Encoding::NotInSet;
      break;
    }
    if (capacity - written <= 1) {
      result = Encoding::TooLong;
      break;
    }
    out[written++] = static_cast<char>(byte);
  }
  // written is always below capacity here, so the terminator fits.
  out[result == Encoding::Done ? written : 0] = '\0';
  return result;
}

void DecodeToUtf8InPlace(ClientCharacterSet set, char* buffer, std::size_t capacity) {
  std::size_t length = BoundedLength(buffer, capacity);
  if (IsUtf8(set)) {
    // A terminated UTF-8 text needs no change.
    if (length < capacity)
      return;
    // No terminator: cut before the last character that is not whole.
    --length;
    std::size_t lead = length;
    // Walks back over continuation bytes (10xxxxxx) to the last lead byte.
    while (lead > 0 && (static_cast<unsigned char>(buffer[lead - 1]) & 0xC0) == 0x80)
      --lead;
    if (lead > 0) {
      std::size_t at = lead - 1;
      // Rereads the last character within the shortened length and drops it if it is not whole.
      // Capacity 5 with "ab" and a 3-byte character: length 4, lead 3, the read from 2 fails, the
      // text ends after "ab".
      if (ReadUtf8(std::string_view(buffer, length), at) == kNotUtf8)
        length = lead - 1;
    }
    buffer[length] = '\0';
    return;
  }
  // How many of the bytes fit once converted, and how long they become.
  std::size_t taken = 0;
  std::size_t converted = 0;
  for (; taken < length; ++taken) {
    const auto byte = static_cast<unsigned char>(buffer[taken]);
    char32_t c = byte;
    if (byte >= 0x80)
      c = HighCharacter(set, byte);
    if (c == kNoCharacter || (set == ClientCharacterSet::Us7Ascii && byte >= 0x80))
      c = kReplacement;
    const std::size_t n = Utf8Length(c);
    // The `>=` keeps a byte for the NUL; bytes past the first that does not fit are dropped, so
    // the text ends at a whole character.
    if (converted + n >= capacity)
      break;
    converted += n;
  }
  // From the back, so that no byte is overwritten before it is read: each
  // character's UTF-8 ends at or after the byte it comes from.
  buffer[converted] = '\0';
  // In WE8ISO8859P1 with capacity 4 and "a\xE9": the first pass gives converted 3 and taken 2;
  // here 0xE9 becomes two bytes at 1 and 2, then 'a' goes to 0.
  char* end = buffer + converted;
  for (std::size_t i = taken; i > 0; --i) {
    const auto byte = static_cast<unsigned char>(buffer[i - 1]);
    // This must map bytes exactly as the first pass did, or the lengths it measured would no
    // longer match what is written.
    char32_t c = byte < 0x80 ? byte : HighCharacter(set, byte);
    if (c == kNoCharacter || (set == ClientCharacterSet::Us7Ascii && byte >= 0x80))
      c = kReplacement;
    end = PutBefore(end, c);
  }
}

}  // namespace kestrin

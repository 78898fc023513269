/*
 * Converts text between the character set NLS_LANG names and the server's AL32UTF8, reading the
 * variable afresh on every call through ClientSet; when it is unset or names AL32UTF8, text passes
 * unchanged.
 */
#include "ClientText.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "oracle/ClientCharacterSet.h"

namespace kestrin::sim {

namespace {

// Unknown means NLS_LANG is set but CharacterSetOfNlsLang recognises no set in it.
enum class Nls { PassThrough, Convert, Unknown };

Nls ClientSet(ClientCharacterSet& set) {
  const char* value = std::getenv("NLS_LANG");
  if (value == nullptr || value[0] == '\0')
    return Nls::PassThrough;
  if (!CharacterSetOfNlsLang(value, set))
    return Nls::Unknown;
  return set == ClientCharacterSet::Al32Utf8 ? Nls::PassThrough : Nls::Convert;
}

// Bytes below 0xC0, continuation bytes included, count as one, so a stray byte still moves the
// loop on.
std::size_t SequenceLength(unsigned char lead) {
  return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

bool ClientCharacterSetKnown() {
  ClientCharacterSet set = ClientCharacterSet::Us7Ascii;
  return ClientSet(set) != Nls::Unknown;
}

std::string FromClient(std::string text) {
  ClientCharacterSet set = ClientCharacterSet::Us7Ascii;
  if (ClientSet(set) != Nls::Convert)
    return text;
  // Each byte becomes at most three.
  std::string out(text.size() * 3 + 1, '\0');
  std::memcpy(out.data(), text.data(), text.size());
  DecodeToUtf8InPlace(set, out.data(), out.size());
  // The decoded text ends at its first NUL, which drops the zero padding left after it.
  out.resize(std::strlen(out.c_str()));
  return out;
}

void ToClientInPlace(char* buffer, std::size_t capacity) {
  ClientCharacterSet set = ClientCharacterSet::Us7Ascii;
  if (capacity == 0 || ClientSet(set) != Nls::Convert)
    return;
  const std::size_t length = strnlen(buffer, capacity);
  // One character at a time, each at most as long as it was: written behind
  // what is still to be read.
  std::size_t out = 0;
  for (std::size_t at = 0; at < length;) {
    std::size_t n = SequenceLength(static_cast<unsigned char>(buffer[at]));
    // A sequence cut short by the end of the text is encoded with the bytes there are; for
    // example, lead 0xE2 with two bytes left gives n = 2.
    if (n > length - at)
      n = length - at;
    std::array<char, 8> one{};
    if (EncodeFromUtf8(set, std::string_view(buffer + at, n), one.data(), one.size()) !=
        Encoding::Done) {
      // The rest of `one` is zeroed, so strlen finds the single '?'.
      one = {'?'};
    }
    const std::size_t written = std::strlen(one.data());
    std::memcpy(buffer + out, one.data(), written);
    out += written;
    at += n;
  }
  // When no NUL was found within capacity, the terminator takes the last byte.
  buffer[out < capacity ? out : capacity - 1] = '\0';
}

}  // namespace kestrin::sim

// The input: one byte for the character set, one for the buffer's size, the
// rest the text. Encoding the text as UTF-8 into the set and decoding it
// back gives the text again; decoding the raw bytes as the set's gives whole
// UTF-8. Buffers are allocated to their exact size, so AddressSanitizer sees
// any write past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "oracle/ClientCharacterSet.h"

using kestrin::ClientCharacterSet;
using kestrin::Encoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const auto set = static_cast<ClientCharacterSet>(data[0] % 7);
  const std::size_t capacity = 1 + data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  if (text.find('\0') != std::string_view::npos)
    return 0;

  const std::unique_ptr<char[]> out(new char[capacity]);
  const Encoding result = kestrin::EncodeFromUtf8(set, text, out.get(), capacity);
  if (result != Encoding::Done && out[0] != '\0')
    std::abort();  // a refused text leaves nothing behind
  if (result == Encoding::Done) {
    // Back into a buffer as large as the text needs.
    const std::unique_ptr<char[]> back(new char[text.size() + 1]);
    std::memcpy(back.get(), out.get(), std::strlen(out.get()) + 1);
    kestrin::DecodeToUtf8InPlace(set, back.get(), text.size() + 1);
    if (std::string_view(back.get()) != text)
      std::abort();
  }

  // The raw bytes as the set's text, cut to `capacity`.
  const std::unique_ptr<char[]> raw(new char[capacity]);
  const std::size_t n = text.size() < capacity ? text.size() : capacity;
  std::memcpy(raw.get(), text.data(), n);
  if (n < capacity)
    raw[n] = '\0';
  kestrin::DecodeToUtf8InPlace(set, raw.get(), capacity);
  const std::size_t length = strnlen(raw.get(), capacity);
  if (length == capacity)
    std::abort();  // always terminated
  const std::unique_ptr<char[]> check(new char[length + 1]);
  if (kestrin::EncodeFromUtf8(ClientCharacterSet::Al32Utf8, std::string_view(raw.get(), length),
                              check.get(), length + 1) != Encoding::Done) {
    // Only the UTF-8 sets pass through bytes that are not UTF-8.
    if (set != ClientCharacterSet::Al32Utf8 && set != ClientCharacterSet::Utf8)
      std::abort();
  }
  return 0;
}

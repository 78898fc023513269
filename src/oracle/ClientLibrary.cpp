#include "oracle/ClientLibrary.h"

#include <array>
#include <string_view>

#include "text/FixedText.h"
#include "text/TextWriter.h"

namespace kestrin {

namespace {

constexpr const char* kWindowsLibrary = "OCIW32.dll";
constexpr const char* kPosixLibrary = "libclntsh.so";

// The last part of a path: what a system's message calls the library by.
std::string_view FileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Appends the system's reason for the last loader failure. A system that
// begins its reason with the library's own name or path ("libx.so: cannot
// open ...") has it said once only: the line names the library already.
void AppendSystemReason(Platform& platform, TextWriter& line, std::string_view library) {
  std::array<char, 256> text{};
  platform.LibraryError(text.data(), text.size());
  std::string_view reason = View(text);
  const std::size_t colon = reason.find(": ");
  if (colon != std::string_view::npos && !FileName(library).empty()) {
    const std::string_view lead = reason.substr(0, colon);
    if (lead.size() >= FileName(library).size() &&
        lead.substr(lead.size() - FileName(library).size()) == FileName(library)) {
      reason.remove_prefix(colon + 2);
    }
  }
  line.Append(": ");
  line.Append(reason.empty() ? std::string_view("no reason given by the system") : reason);
}

}  // namespace

ClientLibrary::ClientLibrary(Platform& platform, LibrarySearch search)
    : platform_(platform), search_(search) {}

bool ClientLibrary::Bind(OciCalls& calls, char* reason, std::size_t capacity) {
  calls = OciCalls{};
  if (library_ != nullptr) {
    calls = calls_;
    return true;
  }

  TextWriter line(reason, capacity);
  std::array<char, 512> chosen{};
  const char* name = kWindowsLibrary;
  if (search_ == LibrarySearch::Posix) {
    const std::size_t length =
        platform_.GetEnvironment(kOciLibraryVariable, chosen.data(), chosen.size());
    if (length >= chosen.size()) {
      line.Append("The Oracle client library's name in ");
      line.Append(kOciLibraryVariable);
      line.AppendFormattedInteger(" is longer than %u characters", chosen.size() - 1);
      line.AppendNul();
      return false;
    }
    name = length > 0 ? chosen.data() : kPosixLibrary;
  }

  LibraryHandle library = platform_.OpenLibrary(name);
  if (library == nullptr) {
    line.Append("Cannot load the Oracle client library ");
    line.Append(name);
    AppendSystemReason(platform_, line, name);
    line.AppendNul();
    return false;
  }

  void* entries[kOciCallCount] = {};
  for (std::size_t i = 0; i < kOciCallCount; ++i) {
    const OciCallExport& call = kOciCallExports[i];
    entries[i] = search_ == LibrarySearch::Windows ? platform_.FindOrdinal(library, call.ordinal)
                                                   : platform_.FindSymbol(library, call.name);
    if (entries[i] == nullptr) {
      line.Append("The Oracle client library ");
      line.Append(name);
      line.Append(" has no call ");
      line.Append(call.name);
      if (search_ == LibrarySearch::Windows) {
        line.AppendFormattedInteger(" (ordinal %u)", call.ordinal);
      }
      AppendSystemReason(platform_, line, name);
      line.AppendNul();
      // An incomplete library is let go, so that the next logon loads
      // whatever library is found by then.
      platform_.CloseLibrary(library);
      return false;
    }
  }
  AssignOciCalls(calls_, entries);
  library_ = library;
  calls = calls_;
  return true;
}

void ClientLibrary::Release() {
  if (library_ == nullptr)
    return;
  platform_.CloseLibrary(library_);
  library_ = nullptr;
  calls_ = OciCalls{};
}

}  // namespace kestrin

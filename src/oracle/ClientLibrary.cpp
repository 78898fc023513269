#include "oracle/ClientLibrary.h"

#include <array>
#include <string_view>

#include "text/AsciiCase.h"
#include "text/FixedText.h"
#include "text/TextWriter.h"

namespace kestrin {

namespace {

// The names Oracle's own drivers try for the client library on POSIX
// systems, newest release first, before $ORACLE_HOME/lib.
constexpr const char* kPosixLibraries[] = {
    "libclntsh.so",      "libclntsh.so.23.1", "libclntsh.so.21.1", "libclntsh.so.19.1",
    "libclntsh.so.18.1", "libclntsh.so.12.1", "libclntsh.so.11.1",
};
constexpr const char* kWindowsV7Library = "OCIW32.dll";
constexpr const char* kWindowsCurrentLibrary = "oci.dll";

constexpr std::size_t kMaxAttempts = std::size(kPosixLibraries) + 1;
constexpr std::size_t kNameSize = 512;

// The last part of a path: what a system's message calls the library by.
// (Views are cut with remove_prefix and remove_suffix, which cannot throw:
// substr's range check alone would link the C++ library's exception and
// string machinery into the module.)
std::string_view FileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos)
    path.remove_prefix(slash + 1);
  return path;
}

// Whether the system's reason begins with the library's own name or path
// ("libx.so: cannot open ..."), which the line says already.
std::string_view WithoutName(std::string_view reason, std::string_view library) {
  const std::size_t colon = reason.find(": ");
  const std::string_view file = FileName(library);
  if (colon == std::string_view::npos || file.empty())
    return reason;
  std::string_view lead = reason;
  lead.remove_suffix(lead.size() - colon);
  if (lead.size() >= file.size()) {
    lead.remove_prefix(lead.size() - file.size());
    if (lead == file)
      reason.remove_prefix(colon + 2);
  }
  return reason;
}

}  // namespace

// What one library gave: not loaded, or loaded without a call of each set
// tried, and the system's reason for the last failure.
struct ClientLibrary::Attempt {
  std::array<char, kNameSize> name{};
  bool loaded = false;
  const char* missingV7 = nullptr;  // the first version-7 call missing, when tried
  unsigned missingOrdinal = 0;      // its ordinal, when looked up by ordinal
  const char* missingCurrent = nullptr;
  std::array<char, 256> reason{};
};

ClientLibrary::ClientLibrary(Platform& platform, LibrarySearch search)
    : platform_(platform), search_(search) {}

bool ClientLibrary::TryLibrary(const char* name, ClientApi wanted, Attempt& attempt) {
  SetText(attempt.name, name);
  const auto keepReason = [&] {
    std::array<char, 256> text{};
    platform_.LibraryError(text.data(), text.size());
    SetText(attempt.reason, WithoutName(View(text), name));
  };
  LibraryHandle library = platform_.OpenLibrary(name);
  // A user may unzip a client into the plugin's own folder rather than
  // put it on PATH.
  if (library == nullptr && search_ == LibrarySearch::Windows)
    library = platform_.OpenLibraryBesideModule(name);
  if (library == nullptr) {
    keepReason();
    return false;
  }
  attempt.loaded = true;

  const bool byOrdinal = search_ == LibrarySearch::Windows;
  if (wanted != ClientApi::Current) {
    void* entries[kOciCallCount] = {};
    for (std::size_t i = 0; i < kOciCallCount && attempt.missingV7 == nullptr; ++i) {
      const OciCallExport& call = kOciCallExports[i];
      entries[i] = byOrdinal ? platform_.FindOrdinal(library, call.ordinal)
                             : platform_.FindSymbol(library, call.name);
      if (entries[i] == nullptr) {
        attempt.missingV7 = call.name;
        attempt.missingOrdinal = byOrdinal ? call.ordinal : 0;
        keepReason();
      }
    }
    if (attempt.missingV7 == nullptr) {
      calls_.api = ClientApi::V7;
      AssignOciCalls(calls_.v7, entries);
      library_ = library;
      return true;
    }
  }
  if (wanted != ClientApi::V7) {
    void* entries[kCurrentCallCount] = {};
    for (std::size_t i = 0; i < kCurrentCallCount && attempt.missingCurrent == nullptr; ++i) {
      entries[i] = platform_.FindSymbol(library, kCurrentCallNames[i]);
      if (entries[i] == nullptr) {
        attempt.missingCurrent = kCurrentCallNames[i];
        keepReason();
      }
    }
    if (attempt.missingCurrent == nullptr) {
      calls_.api = ClientApi::Current;
      AssignCurrentCalls(calls_.current, entries);
      library_ = library;
      return true;
    }
  }
  // An incomplete library is let go, so that the next logon loads whatever
  // library is found by then.
  platform_.CloseLibrary(library);
  return false;
}

bool ClientLibrary::Bind(BoundCalls& calls, char* reason, std::size_t capacity) {
  calls = BoundCalls{};
  if (library_ != nullptr) {
    calls = calls_;
    return true;
  }
  TextWriter line(reason, capacity);

  // Which set.
  std::array<char, 16> setting{};
  const std::size_t settingLength =
      platform_.GetEnvironment(kOciApiVariable, setting.data(), setting.size());
  ClientApi wanted = ClientApi::None;  // the version-7 set, else the current one
  if (settingLength > 0) {
    const std::string_view value = settingLength < setting.size() ? View(setting) : "";
    if (SameIgnoringAsciiCase(value, "v7")) {
      wanted = ClientApi::V7;
    } else if (SameIgnoringAsciiCase(value, "current")) {
      wanted = ClientApi::Current;
    } else if (!SameIgnoringAsciiCase(value, "auto")) {
      line.Append(kOciApiVariable);
      line.Append(" must be v7, current or auto");
      line.AppendNul();
      return false;
    }
  }

  // Which libraries, in order.
  std::array<std::array<char, kNameSize>, kMaxAttempts> names{};
  std::array<ClientApi, kMaxAttempts> sets{};  // the set to look for in each
  std::size_t count = 0;
  const auto add = [&](ClientApi set, std::string_view first, std::string_view second = {}) {
    sets[count] = set;
    TextWriter name(names[count].data(), names[count].size());
    name.Append(first);
    name.Append(second);
    name.AppendNul();
    if (!name.Overflowed())
      ++count;
  };
  if (search_ == LibrarySearch::Windows) {
    if (wanted != ClientApi::Current)
      add(ClientApi::V7, kWindowsV7Library);
    if (wanted != ClientApi::V7)
      add(ClientApi::Current, kWindowsCurrentLibrary);
  } else {
    std::array<char, kNameSize> value{};
    const std::size_t length =
        platform_.GetEnvironment(kOciLibraryVariable, value.data(), value.size());
    if (length >= value.size()) {
      line.Append("The Oracle client library's name in ");
      line.Append(kOciLibraryVariable);
      line.AppendFormattedInteger(" is longer than %u characters", value.size() - 1);
      line.AppendNul();
      return false;
    }
    if (length > 0) {
      add(wanted, View(value));
    } else {
      for (const char* name : kPosixLibraries)
        add(wanted, name);
      const std::size_t home =
          platform_.GetEnvironment(kOracleHomeVariable, value.data(), value.size());
      if (home > 0 && home < value.size()) {
        const bool slash = value[home - 1] == '/';
        add(wanted, View(value), slash ? "lib/libclntsh.so" : "/lib/libclntsh.so");
      }
    }
  }

  std::array<Attempt, kMaxAttempts> attempts{};
  for (std::size_t i = 0; i < count; ++i) {
    if (TryLibrary(names[i].data(), sets[i], attempts[i])) {
      calls = calls_;
      return true;
    }
  }

  // The one line: a single library in the words of its failure; several as
  // a list, where libraries that could not be loaded for the same reason
  // share it.
  const auto missing = [&](const Attempt& a) {
    if (a.missingV7 && a.missingCurrent) {
      line.Append(" has neither the version-7 call ");
      line.Append(a.missingV7);
      line.Append(" nor the current call ");
      line.Append(a.missingCurrent);
    } else {
      line.Append(" has no call ");
      line.Append(a.missingV7 ? a.missingV7 : a.missingCurrent);
      if (a.missingV7 && a.missingOrdinal != 0)
        line.AppendFormattedInteger(" (ordinal %u)", a.missingOrdinal);
    }
  };
  if (count == 1) {
    const Attempt& a = attempts[0];
    line.Append(a.loaded ? "The Oracle client library " : "Cannot load the Oracle client library ");
    line.Append(View(a.name));
    if (a.loaded)
      missing(a);
    line.Append(": ");
    line.Append(a.reason[0] ? View(a.reason) : "no reason given by the system");
    line.AppendNul();
    return false;
  }
  line.Append("No usable Oracle client library: ");
  for (std::size_t i = 0; i < count; ++i) {
    const Attempt& a = attempts[i];
    if (i > 0)
      line.Append("; ");
    line.Append(View(a.name));
    if (a.loaded) {
      missing(a);
      continue;
    }
    while (i + 1 < count && !attempts[i + 1].loaded &&
           View(attempts[i + 1].reason) == View(a.reason)) {
      ++i;
      line.Append(", ");
      line.Append(View(attempts[i].name));
    }
    line.Append(" cannot be loaded");
    if (a.reason[0]) {
      line.Append(" (");
      line.Append(View(a.reason));
      line.AppendChar(')');
    }
  }
  line.AppendNul();
  return false;
}

void* ClientLibrary::FindOptional(const char* name) {
  return library_ != nullptr ? platform_.FindSymbol(library_, name) : nullptr;
}

void ClientLibrary::Release() {
  if (library_ == nullptr)
    return;
  platform_.CloseLibrary(library_);
  library_ = nullptr;
  calls_ = BoundCalls{};
}

}  // namespace kestrin

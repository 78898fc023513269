// The settings the loadable libraries take from the environment:
// KESTRIN_SIM_FAIL (failures to inject), KESTRIN_SIM_OERHMS_FAILS,
// KESTRIN_SIM_LOG and KESTRIN_SIM_LATENCY_MS.
#include <cstdlib>

#include "Calls.h"
#include "ServerState.h"

namespace kestrin::sim {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

std::optional<std::vector<FailureEntry>> ParseFailureList(std::string_view text) {
  std::vector<FailureEntry> out;
  const auto trim = TrimBlanks;
  auto number = [](std::string_view s) -> std::optional<int> {
    if (s.empty() || s.size() > 9) {
      return std::nullopt;
    }
    int n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') {
        return std::nullopt;
      }
      n = n * 10 + (c - '0');
    }
    return n;
  };
  if (trim(text).empty()) {
    return out;
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view entry = text.substr(start, end - start);
    const std::size_t hash = entry.find('#');
    const std::size_t equals = entry.find('=');
    if (hash == std::string_view::npos || equals == std::string_view::npos || equals < hash) {
      return std::nullopt;
    }
    const std::string call = LowerCased(trim(entry.substr(0, hash)));
    const std::optional<int> occurrence = number(trim(entry.substr(hash + 1, equals - hash - 1)));
    const std::optional<int> code = number(trim(entry.substr(equals + 1)));
    if (!IsKnownCall(call) || !occurrence || *occurrence < 1 || !code || *code < 1) {
      return std::nullopt;
    }
    out.push_back({call, *occurrence, *code});
    start = end + 1;
  }
  return out;
}

std::optional<std::chrono::microseconds> ParseLatency(std::string_view text) {
  constexpr long long kMaxMicroseconds = 60'000'000;
  text = TrimBlanks(text);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || whole.size() > 5 || fraction.size() > 3 ||
      (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  long long micros = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    micros = micros * 10 + (c - '0');
  }
  micros *= 1000;
  long long scale = 100;
  for (char c : fraction) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    micros += (c - '0') * scale;
    scale /= 10;
  }
  if (micros > kMaxMicroseconds) {
    return std::nullopt;
  }
  return std::chrono::microseconds{micros};
}

void ConfigureFromEnvironment() {
  const char* fail = std::getenv("KESTRIN_SIM_FAIL");
  if (fail != nullptr) {
    if (const auto failures = ParseFailureList(fail)) {
      for (const FailureEntry& f : *failures) {
        InjectFailure(f.call, f.occurrence, f.code);
      }
    }
  }
  const char* oerhms = std::getenv("KESTRIN_SIM_OERHMS_FAILS");
  if (oerhms != nullptr) {
    const std::string v = LowerCased(oerhms);
    SetOerhmsFails(v == "1" || v == "true" || v == "yes" || v == "on");
  }
  const char* log = std::getenv("KESTRIN_SIM_LOG");
  if (log != nullptr) {
    ServerLock lock;
    TheState().logPath = log;
  }
  const char* latency = std::getenv("KESTRIN_SIM_LATENCY_MS");
  if (latency != nullptr) {
    if (const auto perRoundTrip = ParseLatency(latency)) {
      SetLatency(*perRoundTrip);
    }
  }
}

void ConfigureLibraryOnce() {
  static const bool configured = (ConfigureFromEnvironment(), true);
  static_cast<void>(configured);
}

}  // namespace kestrin::sim

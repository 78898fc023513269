/*
 * Keeps the running pass and fail totals and the round and scenario names that prefix each check's
 * line. It also supplies string helpers for writing checks and their failure details. Check is the
 * only place the totals change. Shown and Difference build the quoted text that goes into a FAIL
 * line's detail.
 */
#include "HostChecks.h"

#include <windows.h>

#include <cstddef>
#include <cstdio>

namespace kestrin::wine {

int g_passed = 0;
int g_failed = 0;
std::string g_roundName;
std::string g_scenario;

bool Check(bool ok, const std::string& what, const std::string& detail) {
  // With round "R2" and scenario "logon" the prefix is "[R2] logon"; with no round it is the
  // scenario alone.
  const std::string where =
      g_roundName.empty() ? g_scenario : "[" + g_roundName + "] " + g_scenario;
  if (ok) {
    ++g_passed;
    std::printf("PASS %s: %s\n", where.c_str(), what.c_str());
  } else {
    ++g_failed;
    std::printf("FAIL %s: %s%s%s\n", where.c_str(), what.c_str(), detail.empty() ? "" : " -- ",
                detail.c_str());
  }
  // Each line is flushed at once, so the output already holds every finished check if the host
  // stops abruptly.
  std::fflush(stdout);
  return ok;
}

std::string Shown(const std::string& text) {
  std::string out = "\"";
  // Bytes at 0x80 and above are copied unchanged, and a tab becomes \x09.
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  // Searching again one byte past each hit counts overlaps, so "aa" in "aaa" gives 2. An empty
  // `part` matches at every position including the end, so "ab" gives 3.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  // The size check comes first so that exactly prefix.size() bytes of `text` can be handed to
  // CompareStringA, which compares them in the invariant locale.
  return text.size() >= prefix.size() &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.data(),
                        static_cast<int>(prefix.size()), prefix.data(),
                        static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

std::string Difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  // Stops at the first unequal byte or at the end of the shorter text. "abc" against "abd" yields:
  // from byte 2: "c" against "d".
  while (at < a.size() && at < b.size() && a[at] == b[at])
    ++at;
  return "from byte " + std::to_string(at) + ": " + Shown(a.substr(at, 60)) + " against " +
         Shown(b.substr(at, 60));
}

}  // namespace kestrin::wine

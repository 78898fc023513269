// The checks the Windows test hosts count and print, one line each
// ("PASS scenario: what" or "FAIL scenario: what -- detail"), and the text
// helpers their checks are written with.
#pragma once

#include <string>

namespace kestrin::wine {

// How many checks passed and failed so far.
extern int g_passed;
extern int g_failed;
// The round being played (empty outside the rounds) and the scenario, both
// named in every check's line.
extern std::string g_roundName;
extern std::string g_scenario;

// Counts and prints one check: passed when `ok`, failed with `detail` after
// it otherwise. Returns `ok`.
bool Check(bool ok, const std::string& what, const std::string& detail = {});

// The text in quotes with its control characters made readable, for a
// check's line.
std::string Shown(const std::string& text);

bool Contains(const std::string& text, const std::string& part);

// How many times `part` stands in `text`, overlapping ones included.
int Occurrences(const std::string& text, const std::string& part);

bool EndsWith(const std::string& text, const std::string& suffix);

// Whether `text` starts with `prefix`, letter case aside.
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// Where two texts first differ, for a check's line.
std::string Difference(const std::string& a, const std::string& b);

}  // namespace kestrin::wine

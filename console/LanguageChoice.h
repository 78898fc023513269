// Which language file the console host gives the module, and its messages in
// the terminal's encoding. The file manager's language files are in the OEM
// code page of their language: the English one is ASCII, the Russian one
// code page 866. On a UTF-8 terminal the host converts them to UTF-8 (its
// code page, in which the module then works); elsewhere their bytes stay as
// they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::console {

// What the choice depends on: --lang (a file, or a language: eng, rus), and
// the locale's variables; empty for one that is not set.
struct LanguageRequest {
  std::string option;
  std::optional<std::string> lcAll, lcMessages, lang;
};

// The variables as this process has them.
LanguageRequest ProcessLanguageRequest(std::string option);

// The language asked for: "rus" or "eng" for --lang naming a language (eng,
// english, en; rus, russian, ru) or, without --lang, the first of LC_ALL,
// LC_MESSAGES and LANG that is set (ru... is Russian, anything else English);
// "" when --lang names a file.
std::string ChosenLanguage(const LanguageRequest& request);

// A language file's messages, in the order of their numbers, converted for
// the terminal (above) from the code page its ".Language=" header names.
// Returns false with a one-line reason when the file cannot be read or holds
// fewer than `needed` messages.
bool ReadMessages(const std::string& path, std::size_t needed, bool utf8,
                  std::vector<std::string>& messages, std::string& error);

// Code page 866 text as UTF-8.
std::string Cp866ToUtf8(std::string_view text);

}  // namespace kestrin::console

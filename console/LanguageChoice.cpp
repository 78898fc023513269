/*
 * Chooses the message language from an option or the locale variables, and loads a message file.
 * On a UTF-8 terminal it converts a Russian file's code page 866 messages to UTF-8.
 * ProcessLanguageRequest reads the environment once, so ChosenLanguage depends only on the request
 * it is given.
 */
#include "LanguageChoice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "LanguageFile.h"
#include "oracle/ClientCharacterSet.h"
#include "text/AsciiCase.h"

namespace kestrin::console {

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty value counts as unset, so the next one is tried.
  if (value == nullptr || value[0] == '\0')
    return std::nullopt;
  return std::string(value);
}

std::string Lower(std::string text) {
  ToLowerAscii(text);
  return text;
}

// The language a ".Language=Name,Description" header names, in lower case;
// "" without one.
std::string HeaderLanguage(const std::string& content) {
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("\xEF\xBB\xBF", 0) == 0)
      line.erase(0, 3);
    if (line.rfind(".Language=", 0) != 0)
      continue;
    // For ".Language=Russian,Description" this takes the text after the ten-character prefix, up
    // to the first comma: "Russian", returned as "russian". Without a comma it takes the rest of
    // the line.
    const std::string name = line.substr(
        10, line.find(',') == std::string::npos ? std::string::npos : line.find(',') - 10);
    return Lower(name);
  }
  return "";
}

}  // namespace

LanguageRequest ProcessLanguageRequest(std::string option) {
  LanguageRequest request;
  request.option = std::move(option);
  request.lcAll = Variable("LC_ALL");
  request.lcMessages = Variable("LC_MESSAGES");
  request.lang = Variable("LANG");
  return request;
}

std::string ChosenLanguage(const LanguageRequest& request) {
  if (!request.option.empty()) {
    const std::string named = Lower(request.option);
    if (named == "rus" || named == "russian" || named == "ru")
      return "rus";
    if (named == "eng" || named == "english" || named == "en")
      return "eng";
    // An option that names neither language gives "", with no fallback.
    return "";
  }
  // The first variable that is set decides. LC_ALL=C with LANG=ru_RU gives "eng"; LANG=ru_RU alone
  // gives "rus".
  for (const auto* variable : {&request.lcAll, &request.lcMessages, &request.lang}) {
    if (*variable)
      return Lower(**variable).rfind("ru", 0) == 0 ? "rus" : "eng";
  }
  return "eng";
}

std::string Cp866ToUtf8(std::string_view text) {
  // The core's own table for the client character set RU8PC866, which is
  // this code page; each byte becomes at most three bytes of UTF-8.
  std::string out(text.size() * 3 + 1, '\0');
  // The buffer is zero-filled past the copied text, and after decoding it is cut at its first zero
  // byte.
  std::copy(text.begin(), text.end(), out.begin());
  DecodeToUtf8InPlace(ClientCharacterSet::RuPc866, out.data(), out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool ReadMessages(const std::string& path, std::size_t needed, bool utf8,
                  std::vector<std::string>& messages, std::string& error) {
  if (!lang::ReadLanguageFile(path, needed, messages, error))
    return false;
  if (!utf8)
    return true;
  // The whole file is read a second time only to find its header.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  // The file manager's Russian language files are in code page 866.
  if (HeaderLanguage(content.str()) == "russian")
    for (std::string& message : messages)
      message = Cp866ToUtf8(message);
  return true;
}

}  // namespace kestrin::console

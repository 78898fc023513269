#include "LanguageChoice.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "DisplayText.h"
#include "LanguageFile.h"

namespace kestrin::console {

namespace {

// Code page 866 from 0x80 on.
constexpr char16_t kCp866[128] = {
    // 0x80: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0')
    return std::nullopt;
  return std::string(value);
}

std::string Lower(std::string text) {
  for (char& ch : text)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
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
    return "";
  }
  for (const auto* variable : {&request.lcAll, &request.lcMessages, &request.lang}) {
    if (*variable)
      return Lower(**variable).rfind("ru", 0) == 0 ? "rus" : "eng";
  }
  return "eng";
}

std::string Cp866ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80)
      out.push_back(ch);
    else
      AppendUtf8(kCp866[byte - 0x80], out);
  }
  return out;
}

bool ReadMessages(const std::string& path, std::size_t needed, bool utf8,
                  std::vector<std::string>& messages, std::string& error) {
  if (!lang::ReadLanguageFile(path, needed, messages, error))
    return false;
  if (!utf8)
    return true;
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

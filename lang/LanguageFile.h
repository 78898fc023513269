// The reader of the host's language files, shared by every host that gives
// the module its messages: the console host, the test hosts. A language
// file holds the module's numbered messages, one quoted text a line in
// number order, after a ".Language=" header. Lines that do not begin with a
// double quote (the header, "//" comments, blank lines) carry no message.
// Plain standard C++: it builds wherever a host does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::lang {

// The messages of a language file's content, in order: for each message line
// the text between its first and its last double quote, or everything after
// its only one. A byte-order mark before the header and the carriage return
// of a CR LF line end are no part of any text. Never fails: content without
// message lines gives no messages.
std::vector<std::string> ParseLanguageFile(std::string_view content);

// Reads the language file at `path` into `messages`. Returns true when it
// holds at least `needed` messages; false with a one-line reason in `error`
// when it cannot be read or holds fewer.
bool ReadLanguageFile(const std::string& path, std::size_t needed,
                      std::vector<std::string>& messages, std::string& error);

}  // namespace kestrin::lang

// What a version-7 client does with text: it takes and gives text in the
// character set NLS_LANG names (the environment variable, read at each
// call) and the server keeps AL32UTF8, so the client converts both ways. A
// character the client's set lacks comes back as '?', as a real client
// gives it. With NLS_LANG unset the simulator passes text as it comes, so
// that tools which never set it keep their bytes.
#pragma once

#include <string>
#include <string_view>

namespace kestrin::sim {

// Whether NLS_LANG names a character set the simulated client knows (or is
// unset). A logon with any other is ORA-12705.
bool ClientCharacterSetKnown();

// The client's text as the server keeps it (AL32UTF8).
std::string FromClient(std::string text);

// Writes the server's text (AL32UTF8, NUL-terminated in `buffer` of
// `capacity` bytes) back in the client's set, in place.
void ToClientInPlace(char* buffer, std::size_t capacity);

}  // namespace kestrin::sim

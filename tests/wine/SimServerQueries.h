// What the simulated server saw and holds, as the Windows test hosts ask it:
// its call log (KESTRIN_SIM_LOG, one "name<TAB>detail<TAB>result" a line)
// and the rows of a query run over either call set of the client library
// the module bound. The server is asked through the library already loaded,
// since each loaded library is a server of its own. The calls used here are
// declared here, from the client's documented signatures; nothing of the
// module's sources is included.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrin::wine {

using SimLog = std::vector<std::vector<std::string>>;

// The calls logged in `path` since `from` (a byte offset into the log), each
// split at its tabs. Empty when the log cannot be read.
SimLog SimCallsSince(const std::string& path, std::size_t from);

// The log's size in bytes; 0 when it cannot be read.
std::size_t SimLogSize(const std::string& path);

// Starts the server's log afresh at `path` and has the server of this
// process write it: the server reads KESTRIN_SIM_LOG when it is first
// called, from the runtime's environment it shares with the host.
void StartSimLog(const std::string& path);

// The calls logged in the started log since `from`; its size in bytes.
SimLog SimCallsSince(std::size_t from);
std::size_t SimLogSize();

// The first call named `name` with `detail` in a stretch of the log, or null.
const std::vector<std::string>* FindSimCall(const SimLog& log, const std::string& name,
                                            const std::string& detail);

// How many calls of a stretch of the log are named `name`.
int CountSimCalls(const SimLog& log, const std::string& name);

// Counts the rows of `sql` (one text column) as `connect` (user/password)
// over the version-7 calls of the loaded OCIW32.dll. Returns -1 with `why`
// set when the query could not be run.
int CountRowsV7(const char* connect, const char* sql, std::string& why);

// Counts the rows of `sql` (one text column) as `user` over the current
// calls of the loaded oci.dll. Returns -1 with `why` set when the query
// could not be run.
int CountRowsCurrent(const std::string& user, const std::string& password, const char* sql,
                     std::string& why);

}  // namespace kestrin::wine

// The simulated server's state, shared by every set of calls served on it
// and by the steering interface: the catalog, the sessions and cursors, the
// failures to inject, the call log, the round trips and their latency; and
// the one lock every entry point holds while it works on them.
//
// A set of calls (the version-7 calls in V7Calls.cpp, the current calls in
// CurrentCalls.cpp) keeps only the client's areas or handles of its own;
// sessions, cursors, failure injection, the log and the round trips are
// this file's, reached through the operations below, so both sets share
// them as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Catalog.h"
#include "CurrentHandles.h"
#include "Engine.h"
#include "Errors.h"
#include "FetchedValues.h"
#include "OracleSim.h"
#include "Planner.h"
#include "text/AsciiCase.h"

namespace kestrin::sim {

// The most cursors one session may hold open (Oracle's OPEN_CURSORS).
inline constexpr std::size_t kMaxOpenCursors = 50;

struct Session {
  std::string user;
};

struct Cursor {
  std::uint32_t session = 0;
  bool hasSql = false;
  std::string sql;
  std::optional<std::size_t> width;  // the select list's, once known
  std::map<int, Define> defines;
  bool executed = false;
  bool isQuery = false;
  bool exhausted = false;
  ResultSet result;
  std::size_t next = 0;
};

struct InjectedFailure {
  std::string call;  // lower case
  int occurrence = 0;
  int code = 0;
};

// A table created through SQL that is kept between processes.
struct KeptTable {
  std::string owner;
  std::string name;
  std::string definition;  // its CREATE TABLE statement
};

struct State {
  Catalog catalog = Catalog::Demo();
  std::map<std::uint32_t, Session> sessions;
  std::map<std::uint32_t, Cursor> cursors;
  std::map<std::string, int, std::less<>> counts;  // uses of each call since the last Reset
  std::vector<InjectedFailure> failures;
  bool oerhmsFails = false;
  std::vector<CallRecord> log;
  std::optional<std::vector<PlanStep>> planOverride;
  std::map<int, std::string> errorTexts;
  std::string logPath;
  HandleTable handles;  // the current call set's live handles
  long roundTrips = 0;
  std::chrono::microseconds latency{0};  // the wait each round trip adds
  std::string statePath;                 // the file of kept tables, or empty
  std::vector<KeptTable> keptTables;
};

// The state; only to be touched while a ServerLock is held.
State& TheState();

// A new session or cursor number. Numbers keep growing across Reset, so a
// client's area from before a Reset names nothing afterwards.
std::uint32_t NextId();

// Holds the server's one lock for its lifetime. The Windows runtimes built
// here have no std::mutex, so it is a spin lock. Once it has let the lock
// go, it waits out the latency of the round trips counted while it was
// held, so other threads are not kept spinning meanwhile.
class ServerLock {
 public:
  ServerLock();
  ~ServerLock();
  ServerLock(const ServerLock&) = delete;
  ServerLock& operator=(const ServerLock&) = delete;
};

// The names of the version-7 calls, as failures are injected into them and
// the log records them (the current calls go by kCurrentCallNames).
inline constexpr const char* kV7CallNames[] = {"olog",   "oopen", "oparse", "oexec",  "odefin",
                                               "ofetch", "ocom",  "oclose", "ologof", "oerhms"};

// True for the name of a call some set of calls serves, in any case. A
// second set of calls adds its names beside these.
bool IsKnownCall(std::string_view name);

// Counts `count` round trips to the server; the latency set for each is
// waited out when the call lets the server's lock go.
void CountRoundTrips(State& s, int count);

// The text of the error for a client: the one SetOerhmsText gave for the
// number, else "ORA-nnnnn: message\n".
std::string MessageText(const State& s, int code);

// A copy of the text with ASCII letters in upper case: how identifiers,
// user names and passwords are compared.
inline std::string UpperCased(std::string_view text) {
  std::string out(text);
  ToUpperAscii(out);
  return out;
}

// A copy of the text with ASCII letters in lower case: how call names are
// compared.
inline std::string LowerCased(std::string_view text) {
  std::string out(text);
  ToLowerAscii(out);
  return out;
}

// Counts and logs one call; Finish() records its result. Gives the code
// injected for this occurrence of the call, or 0. Calls are counted and
// failures matched by name in any case.
class CallScope {
 public:
  CallScope(State& s, const char* name);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  CallRecord& record() { return record_; }
  int injected() const { return injected_; }
  int Finish(int result) {
    record_.result = result;
    return result;
  }

 private:
  State& state_;
  CallRecord record_;
  int injected_ = 0;
};

// Runs a body that may raise an Oracle error; gives 0, or the error's
// number with *offset set to where in the statement it was found. Running
// out of memory is ORA-04030; anything else unexpected is ORA-00600.
template <typename Body>
int Guarded(Body body, std::size_t& offset) {
  try {
    body();
    return 0;
  } catch (const SqlError& e) {
    offset = e.offset;
    return e.code;
  } catch (const std::bad_alloc&) {
    return ora::kOutOfMemory;
  } catch (...) {
    return 600;  // an internal error
  }
}

// --- Sessions and cursors ---------------------------------------------------

// What a client gave to log on: the user name, the password if one was
// given (after a slash, or apart), and the database alias; or external
// credentials.
struct LogonRequest {
  std::string user;
  bool slashGiven = false;  // "user/..." or "/": a password was meant to follow
  std::optional<std::string> password;
  std::string alias;
  // OCI_CRED_EXT; for the version-7 calls "/" (no user, no password) means it.
  bool external = false;
  // A current client sends the password as typed and the server compares it
  // with case; a version-7 client's older verifier disregards case.
  bool passwordCaseSensitive = false;
};

// Whether the alias names this database: a TNS alias (demo, orcl, with or
// without .world; empty for the default database) or Easy Connect
// [//]host[:port][/service] with host localhost or 127.0.0.1, port 1521 and
// service demo or orcl (or none). 0, or ORA-12154 for a name that resolves
// to nothing, ORA-12545 for another host, ORA-12541 for another port,
// ORA-12514 for another service.
int ResolveAlias(std::string_view alias);

// True for the errors ResolveAlias gives: they come before anything is sent.
bool IsAddressError(int code);

// Checks the request against the users and opens a session: 0 with *id set,
// or an error of ResolveAlias, ORA-01005 for a missing password,
// ORA-01017 for an unknown user, a wrong password, a password given for a
// user identified externally, or external credentials ("/" or OCI_CRED_EXT)
// when no user is identified externally.
int OpenSession(State& s, const LogonRequest& request, std::uint32_t* id);

// Ends a session and closes its cursors.
void CloseSession(State& s, std::uint32_t id);

// Opens a cursor on a live session: 0 with *id set, ORA-01012 when there is
// no such session, ORA-01000 when the session has too many cursors open.
int OpenCursor(State& s, std::uint32_t session, std::uint32_t* id);

// Closes the cursor with the number, even when its session has ended;
// false when there is no such cursor.
bool CloseCursor(State& s, std::uint32_t id);

// The cursor with the number, if it is open on a live session; otherwise
// null with *code set to ORA-01001 (no such cursor) or ORA-01012 (its
// session has ended).
Cursor* FindCursor(State& s, std::uint32_t id, int* code);

// Gives the cursor a statement, forgetting the one before. With describe,
// the statement is parsed and checked against the dictionary now; on
// failure the error is returned with *offset set.
int ParseOnCursor(State& s, Cursor& cursor, std::string sql, bool describe, std::size_t* offset);

// Runs the cursor's statement; a query's rows wait to be fetched. 0 with
// *rows set to the rows processed, or the error (ORA-01003 when no
// statement was parsed, ORA-01007 when a define lies beyond the select
// list) with *offset set.
int ExecuteCursor(State& s, Cursor& cursor, std::size_t* offset, long* rows);

// Runs a statement as a user outside any session.
Outcome RunAs(State& s, std::string_view user, std::string_view sql);

}  // namespace kestrin::sim

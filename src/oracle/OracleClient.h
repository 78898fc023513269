// The module's one way to the database: the ten client-library calls with the
// argument values the module always passes, over a call table that is either
// given (tests, the in-process simulator) or bound by ClientLibrary on the
// first logon. A library that is missing or incomplete is not a crash: the
// logon fails with kClientLibraryUnavailable, and the error text for that code
// names the library, the call and the system's reason.
#pragma once

#include <array>

#include "oracle/ClientLibrary.h"
#include "oracle/CurrentClient.h"
#include "oracle/OciCalls.h"

namespace kestrin {

// The error number of a logon that could not reach the client library. It is
// no Oracle error number (those stay below 65000).
inline constexpr int kClientLibraryUnavailable = 65535;

// The process's one Oracle session: logon area, host data area, one cursor
// (the version-7 calls' areas; the cursor's return code serves both sets),
// and what the current calls hold for it.
struct OracleSession {
  LogonArea Logon{};
  HostDataArea HostData{};
  CursorArea Cursor{};
  CurrentSessionState Current{};
};

class OracleClient {
 public:
  // `preset`: a complete table used as it is; null: bind the client library
  // through `platform` on the first logon (and retry on later logons while it
  // fails), looking for it as `search` says.
  OracleClient(Platform& platform, const OciCalls* preset,
               LibrarySearch search = kNativeLibrarySearch);
  // A complete table of the current calls, used as it is.
  OracleClient(Platform& platform, const CurrentCalls& preset);

  OracleClient(const OracleClient&) = delete;
  OracleClient& operator=(const OracleClient&) = delete;

  // Unloads a client library the first logon loaded, so that no call of it
  // is left to run; the next logon loads it anew. A preset table stays (its
  // environment, for the current calls, is freed). For the host's shutdown,
  // after the session is logged off.
  void ReleaseLibrary();

  // The call set that carries the operations; None until a table is bound.
  ClientApi Api() const { return api_; }

  // Logs on with the connect string (the version-7 calls take it whole as
  // the user name; the current calls split it, and log "/" and "/@alias" on
  // with external credentials). Returns 0 or the error number.
  int Logon(OracleSession& session, const char* connectString);
  // Opens the session's cursor. Returns 0, else non-zero with the error
  // number in the cursor's return code.
  int OpenCursor(OracleSession& session);
  // Parses NUL-terminated SQL (deferred, version-7 language rules).
  int Parse(OracleSession& session, const char* sql);
  // Executes the parsed statement. With CommitFollows::Yes the caller says
  // it commits right after a successful execute: the version-7 calls take
  // no notice (oexec, and the caller's Commit sends ocom as ever); the
  // current calls commit with the execute itself, one round trip less, and
  // the Commit that follows sends nothing. A failed statement commits
  // nothing either way, and a Commit after it is sent on its own.
  int Execute(OracleSession& session, CommitFollows follows = CommitFollows::No);
  // Defines output column `position` into `buffer` of `length` bytes as
  // external type `type`.
  int Define(OracleSession& session, int position, void* buffer, int length, int type);
  // Fetches one row: 0 (a row), kFetchSkipRow, kFetchNoMore, or a failure.
  int Fetch(OracleSession& session);
  int Commit(OracleSession& session);
  void CloseCursor(OracleSession& session);
  void Logoff(OracleSession& session);
  // Writes Oracle's text for `code` into `buffer` (`size` bytes). Returns
  // non-zero when a text was written.
  int ErrorText(OracleSession& session, int code, char* buffer, int size);

 private:
  bool Bound();

  ClientLibrary library_;
  ClientApi api_ = ClientApi::None;
  OciCalls calls_{};
  CurrentClient current_;
  std::array<char, 512> bindFailure_{};
};

}  // namespace kestrin

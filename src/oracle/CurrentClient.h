// The module's ten Oracle operations carried over the current call set (OCI 8
// and later), with the arguments and results the version-7 calls give them:
// the logon's result is the Oracle error number; after any other failure the
// cursor area's return code holds it; a fetch gives 0 (a row in the defined
// buffers) or kFetchNoMore; the error text is Oracle's own for the error just
// raised. What the version-7 calls keep in the client's areas, this keeps in
// the session's CurrentSessionState: the handles, the statement, the defined
// columns and the last error.
//
// Queries execute with no iterations and with prefetch set, so that a plan or
// an index report of ordinary size comes back with the execute's round trip;
// other statements execute once. A NULL fetched is empty text (or zero).
#pragma once

#include <array>
#include <cstddef>

#include "oracle/CurrentCalls.h"

namespace kestrin {

struct OracleSession;

// The error number of a call of the current set that failed without an
// Oracle error to show for it (a status without an error record, a session
// that is not there); its text is our own. No Oracle error number is so high.
inline constexpr int kClientCallFailed = 65534;

// The rows a query's execute brings back at once, and each later round trip.
inline constexpr oci::ub4 kPrefetchRows = 256;

// The highest column position the module defines.
inline constexpr int kMaxDefinedColumns = 8;

// A session's state over the current call set.
struct CurrentSessionState {
  oci::Error* error = nullptr;
  oci::SvcCtx* service = nullptr;
  oci::Stmt* statement = nullptr;
  bool query = false;

  struct Column {
    void* buffer = nullptr;  // null: not defined
    int length = 0;
    int type = 0;
    oci::sb2 indicator = 0;
    oci::ub2 returnLength = 0;
    oci::ub2 returnCode = 0;
    oci::Define* define = nullptr;
  };
  std::array<Column, kMaxDefinedColumns + 1> columns{};  // by position; 0 unused

  int lastErrorCode = 0;
  std::array<char, 512> lastErrorText{};  // "" when the last error has no text
};

class CurrentClient {
 public:
  CurrentClient() = default;
  CurrentClient(const CurrentClient&) = delete;
  CurrentClient& operator=(const CurrentClient&) = delete;

  // Takes the bound table (complete). Any environment of an earlier table is
  // forgotten, not freed: call Release first.
  void Use(const CurrentCalls& calls);

  // Splits `connectString` (user[/password][@alias], the alias after the last
  // "@") and logs on; the environment is made on the first logon. Returns 0,
  // or the Oracle error number (kClientLibraryUnavailable when the
  // environment cannot be made) with every handle of the attempt freed.
  int Logon(OracleSession& session, const char* connectString);
  // Returns 0 when the session is logged on; the statement itself is made by
  // Parse. Otherwise kClientCallFailed.
  int OpenCursor(OracleSession& session);
  // Prepares the NUL-terminated SQL in a new statement, releasing the one
  // before. Local: errors in the SQL surface at Execute.
  int Parse(OracleSession& session, const char* sql);
  int Execute(OracleSession& session);
  int Define(OracleSession& session, int position, void* buffer, int length, int type);
  // 0 with a row in the defined buffers, kFetchNoMore (return code 1403)
  // after the last row, else the error number.
  int Fetch(OracleSession& session);
  int Commit(OracleSession& session);
  // Releases the statement; always succeeds.
  void CloseCursor(OracleSession& session);
  // Ends the session and frees its handles, whatever the server says.
  void Logoff(OracleSession& session);
  // Oracle's text for `code` when it is the session's last error; otherwise
  // writes nothing and returns 0.
  int ErrorText(OracleSession& session, int code, char* buffer, int size);

  // Frees the environment; before the library is unloaded, after every
  // session's logoff.
  void Release();

 private:
  int Failed(OracleSession& session, oci::sword status, const char* call);
  int OwnFailure(OracleSession& session, int code, const char* text);

  CurrentCalls calls_{};
  oci::Env* environment_ = nullptr;
};

}  // namespace kestrin

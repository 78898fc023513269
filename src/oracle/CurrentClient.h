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
// other statements execute once. A NULL fetched is empty text (or zero): the
// client library leaves a NULL column's buffer as it was, so this clears it.
//
// A connect string without user and password ("/" or "/@alias") logs on with
// external credentials (the operating system's, or the wallet's for the
// alias), in the steps OCILogon cannot take: a server attached to the alias,
// a service context and a session begun on it. Any other logs on with
// OCILogon.
//
// A commit the caller announces with the execute (CommitFollows::Yes)
// travels with it: the statement runs with OCI_COMMIT_ON_SUCCESS, and the
// Commit that follows finds its work done and sends nothing. A statement
// that fails commits nothing, and the Commit after it is sent on its own.
//
// In TextMode::Utf8 the environment is made with OCIEnvNlsCreate in AL32UTF8
// (client and national character set alike), so every text, the SQL and
// Oracle's error texts included, is UTF-8 whatever NLS_LANG says; a client
// without OCIEnvNlsCreate cannot log on in that mode and says so.
//
// Every status that says a call did its work (OCI_SUCCESS_WITH_INFO with a
// warning too) is a success. After OCI_INVALID_HANDLE the error handle is not
// read: it holds nothing of that call.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "oracle/CurrentCalls.h"
#include "oracle/TextMode.h"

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

// Whether the caller commits right after an execute that succeeds.
enum class CommitFollows { No, Yes };

// A session's state over the current call set.
struct CurrentSessionState {
  oci::Error* error = nullptr;
  oci::SvcCtx* service = nullptr;
  oci::Stmt* statement = nullptr;
  bool query = false;
  // A logon with external credentials: the server attached and the session
  // begun on the service context (both null after OCILogon).
  oci::Server* server = nullptr;
  oci::Session* user = nullptr;
  // The last execute committed its work, so the Commit that follows it has
  // nothing left to send.
  bool committedWithExecute = false;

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

  // How texts are encoded; takes effect when the environment is made, at
  // the next logon (an environment made in the other mode is freed then).
  void SetTextMode(TextMode mode) { mode_ = mode; }

  // Whether the table has OCIEnvNlsCreate, and gives it to the table (a
  // library bound before TextMode::Utf8 was chosen is asked for it then).
  bool HasNlsCall() const { return calls_.envNlsCreate != nullptr; }
  void UseNlsCall(oci::EnvNlsCreateFn call) { calls_.envNlsCreate = call; }

  // Splits `connectString` (user[/password][@alias], the alias after the last
  // "@") and logs on, with external credentials when user and password are
  // both empty; the environment is made on the first logon. Returns 0, or
  // the Oracle error number (kClientLibraryUnavailable when the environment
  // cannot be made, kClientCallFailed for a failure without an Oracle error)
  // with every handle of the attempt freed.
  int Logon(OracleSession& session, const char* connectString);
  // Returns 0 when the session is logged on; the statement itself is made by
  // Parse. Otherwise kClientCallFailed.
  int OpenCursor(OracleSession& session);
  // Prepares the NUL-terminated SQL in a new statement, releasing the one
  // before. Local: errors in the SQL surface at Execute.
  int Parse(OracleSession& session, const char* sql);
  // Executes the prepared statement; with CommitFollows::Yes a statement
  // other than a query commits with it when it succeeds. Returns 0, else the
  // error number (also the cursor's return code); a failed statement has
  // committed nothing.
  int Execute(OracleSession& session, CommitFollows follows = CommitFollows::No);
  int Define(OracleSession& session, int position, void* buffer, int length, int type);
  // 0 with a row in the defined buffers, kFetchNoMore (return code 1403)
  // after the last row, else the error number.
  int Fetch(OracleSession& session);
  // Commits; sends nothing when the execute before it committed already.
  int Commit(OracleSession& session);
  // Releases the statement; always succeeds.
  void CloseCursor(OracleSession& session);
  // Ends the session and frees its handles, whatever the server says: after
  // an external logon the session is ended and the server detached first.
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
  // Makes the environment in the text mode. Returns 0, else
  // kClientLibraryUnavailable with the reason as the session's last error.
  int MakeEnvironment(OracleSession& session);
  int LogonExternally(OracleSession& session, std::string_view alias);
  // Frees the session, service context and server handles of an external
  // logon (those that are set) and forgets them.
  void FreeLogonHandles(CurrentSessionState& state);

  CurrentCalls calls_{};
  oci::Env* environment_ = nullptr;
  TextMode mode_ = TextMode::HostCodePage;
  TextMode environmentMode_ = TextMode::HostCodePage;  // the mode environment_ was made in
};

}  // namespace kestrin

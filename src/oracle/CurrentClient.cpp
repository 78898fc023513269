/*
 * Each operation checks the handles kept in the session's CurrentSessionState, calls through the
 * bound table `calls_`, and records any failure in one of two ways. Failed takes the Oracle error
 * record; OwnFailure writes the module's own text. Both set the last error code and text, which
 * ErrorText later hands back, and the cursor's return code. Logon makes the shared environment
 * lazily and gives each session its own error handle, and every other call uses that handle. Parse
 * must come before Define, Execute and Fetch, because it drops the previous statement and its
 * defined columns. Logoff chooses its steps by whether the logon was external.
 */
#include "oracle/CurrentClient.h"

#include <cstring>
#include <string_view>

#include "oracle/OracleClient.h"
#include "text/FixedText.h"
#include "text/TextWriter.h"

namespace kestrin {

namespace {

// An empty part is passed as an empty text, never as a null pointer.
const oci::OraText* Raw(std::string_view text) {
  return reinterpret_cast<const oci::OraText*>(text.empty() ? "" : text.data());
}

// The length is what bounds each part, since the views SplitConnectString returns are not
// NUL-terminated where they end.
oci::ub4 Length(std::string_view text) {
  return static_cast<oci::ub4>(text.size());
}

// Views into the caller's connect string, valid only as long as that string lives.
struct ConnectParts {
  std::string_view user;
  std::string_view password;
  std::string_view database;
};

// user[/password][@alias], as a client splits it: the alias after the last
// "@" (so an Easy Connect alias such as host:1521/service passes whole), the
// password after the first "/" before it.
ConnectParts SplitConnectString(std::string_view connect) {
  // Example: "scott/tiger@db1" gives at = 11, database "db1" and connect "scott/tiger"; then slash
  // = 5, user "scott", password "tiger". "/@db1" gives an empty user and password, which Logon
  // treats as an external logon. "u/p/q" keeps "p/q" as the password.
  ConnectParts parts;
  const std::size_t at = connect.rfind('@');
  // Cut with remove_prefix and remove_suffix, which cannot throw: substr's
  // range check would link the C++ library's exception machinery in.
  if (at != std::string_view::npos) {
    parts.database = connect;
    parts.database.remove_prefix(at + 1);
    connect.remove_suffix(connect.size() - at);
  }
  const std::size_t slash = connect.find('/');
  parts.user = connect;
  if (slash != std::string_view::npos) {
    parts.user.remove_suffix(connect.size() - slash);
    parts.password = connect;
    parts.password.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

// environmentMode_ is left as it was; with environment_ null the next Logon makes a new
// environment anyway.
void CurrentClient::Use(const CurrentCalls& calls) {
  calls_ = calls;
  environment_ = nullptr;
}

// Takes the error record the failed call left, or says in our own words what
// failed when there is none. A call that refused a handle left nothing on the
// error handle (what is there belongs to an earlier call), so it is not read.
// Returns the error number, also set as the cursor's return code.
int CurrentClient::Failed(OracleSession& s, oci::sword status, const char* call) {
  CurrentSessionState& c = s.Current;
  oci::sb4 code = 0;
  c.lastErrorText[0] = '\0';
  // A record is taken only if its number is above zero and below kClientCallFailed. That keeps it
  // from clashing with the module's own number and lets it fit the 16-bit cursor return code.
  if (status != oci::kInvalidHandle && c.error != nullptr &&
      oci::Succeeded(calls_.errorGet(
          c.error, 1, nullptr, &code, reinterpret_cast<oci::OraText*>(c.lastErrorText.data()),
          static_cast<oci::ub4>(c.lastErrorText.size()), oci::kHtypeError)) &&
      code > 0 && code < kClientCallFailed) {
    // Terminates the text in case the error text filled the whole buffer.
    c.lastErrorText.back() = '\0';
    c.lastErrorCode = code;
    SetCursorReturnCode(s.Cursor, static_cast<std::uint16_t>(code));
    return code;
  }
  // When no record is usable, the text is built here instead, for example "The Oracle client
  // library's OCIStmtExecute failed with status -1 and no Oracle error", cut to fit 128 bytes.
  std::array<char, 128> text{};
  TextWriter line(text.data(), text.size());
  line.Append("The Oracle client library's ");
  line.Append(call);
  if (status == oci::kInvalidHandle)
    line.Append(" refused a handle (status -2)");
  else
    line.AppendFormattedInteger(" failed with status %d and no Oracle error", status);
  line.AppendNul();
  return OwnFailure(s, kClientCallFailed, text.data());
}

// Records the error the same way Failed does, so ErrorText can return this text for `code`.
int CurrentClient::OwnFailure(OracleSession& s, int code, const char* text) {
  CurrentSessionState& c = s.Current;
  c.lastErrorCode = code;
  SetText(c.lastErrorText, text);
  SetCursorReturnCode(s.Cursor, static_cast<std::uint16_t>(code));
  return code;
}

int CurrentClient::Logon(OracleSession& s, const char* connectString) {
  CurrentSessionState& c = s.Current;
  // Logging on over a live session logs it off first, so its handles are freed rather than
  // overwritten.
  if (c.service != nullptr)
    Logoff(s);
  // An environment made in the other text mode is freed and then remade below.
  if (environment_ != nullptr && environmentMode_ != mode_)
    Release();
  if (environment_ == nullptr) {
    if (const int code = MakeEnvironment(s); code != 0)
      return code;
  }

  // A new error handle for each logon, owned by the session. It is freed here on failure, inside
  // LogonExternally on that path's failure, and in Logoff.
  void* error = nullptr;
  if (!oci::Succeeded(calls_.handleAlloc(environment_, &error, oci::kHtypeError, 0, nullptr)) ||
      error == nullptr) {
    return OwnFailure(s, kClientCallFailed,
                      "The Oracle client library cannot allocate an error handle");
  }
  c.error = static_cast<oci::Error*>(error);

  // connectString must be non-null and NUL-terminated, since the string_view is built from it.
  const ConnectParts parts = SplitConnectString(connectString);
  if (parts.user.empty() && parts.password.empty())
    return LogonExternally(s, parts.database);
  oci::SvcCtx* service = nullptr;
  const oci::sword status = calls_.logon(
      environment_, c.error, &service, Raw(parts.user), Length(parts.user), Raw(parts.password),
      Length(parts.password), Raw(parts.database), Length(parts.database));
  if (!oci::Succeeded(status)) {
    // The error is read before the error handle is freed; after that it could not be read.
    const int code = Failed(s, status, "OCILogon");
    calls_.handleFree(c.error, oci::kHtypeError);
    c.error = nullptr;
    return code;
  }
  c.service = service;
  return 0;
}

int CurrentClient::MakeEnvironment(OracleSession& s) {
  const bool unicode = mode_ == TextMode::Utf8;
  // Checked first so the missing pointer is never called.
  if (unicode && calls_.envNlsCreate == nullptr) {
    return OwnFailure(s, kClientLibraryUnavailable,
                      "The Oracle client library has no call OCIEnvNlsCreate, which Unicode "
                      "text needs (Oracle 9i and later have it)");
  }
  oci::Env* environment = nullptr;
  // The client and national character sets are both AL32UTF8, so NCHAR text is UTF-8 as well.
  const oci::sword status =
      unicode ? calls_.envNlsCreate(&environment, oci::kDefault, nullptr, nullptr, nullptr, nullptr,
                                    0, nullptr, oci::kCharsetAl32Utf8, oci::kCharsetAl32Utf8)
              : calls_.envCreate(&environment, oci::kDefault, nullptr, nullptr, nullptr, nullptr, 0,
                                 nullptr);
  if (oci::Succeeded(status)) {
    environment_ = environment;
    environmentMode_ = mode_;
    return 0;
  }
  std::array<char, 512> reason{};
  oci::sb4 code = 0;
  TextWriter line(reason.data(), reason.size());
  line.Append("The Oracle client library cannot make its environment (");
  line.Append(unicode ? "OCIEnvNlsCreate in AL32UTF8" : "OCIEnvCreate");
  line.AppendFormattedInteger(" status %d)", status);
  std::array<char, 400> why{};
  // A failed create may still hand back an environment holding an error record. That record is
  // read from the environment handle, as there is no error handle yet.
  if (environment != nullptr && status != oci::kInvalidHandle &&
      oci::Succeeded(calls_.errorGet(environment, 1, nullptr, &code,
                                     reinterpret_cast<oci::OraText*>(why.data()),
                                     static_cast<oci::ub4>(why.size()), oci::kHtypeEnv))) {
    why.back() = '\0';
    std::string_view text = View(why);
    // Trailing line breaks are dropped so the reason reads as one line after the status.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.remove_suffix(1);
    line.Append(": ");
    line.Append(text);
  }
  line.AppendNul();
  // A partly made environment is freed, so the next Logon starts over.
  if (environment != nullptr)
    calls_.handleFree(environment, oci::kHtypeEnv);
  return OwnFailure(s, kClientLibraryUnavailable, reason.data());
}

// The steps of a logon without user name and password: a server, a service
// context and a session handle; the server attached to the alias; the
// server and then the session set on the service context; the session begun
// with external credentials. A step that fails is reported with its own
// error, read before anything else uses the error handle; then whatever was
// attached is detached and every handle of the attempt given back.
int CurrentClient::LogonExternally(OracleSession& s, std::string_view alias) {
  CurrentSessionState& c = s.Current;
  // Sets the handle to null before allocating, so a handle that fails stays null and
  // FreeLogonHandles skips it.
  const auto allocate = [&](void** handle, oci::ub4 type) {
    *handle = nullptr;
    return oci::Succeeded(calls_.handleAlloc(environment_, handle, type, 0, nullptr)) &&
           *handle != nullptr;
  };
  void* server = nullptr;
  void* service = nullptr;
  void* user = nullptr;
  int code = 0;
  // The allocations short-circuit, so those after a failure are not attempted and stay null.
  if (!allocate(&server, oci::kHtypeServer) || !allocate(&service, oci::kHtypeSvcCtx) ||
      !allocate(&user, oci::kHtypeSession)) {
    code = OwnFailure(s, kClientCallFailed,
                      "The Oracle client library cannot allocate the handles of a logon");
  }
  // Stored even on failure, so FreeLogonHandles frees whichever handles were allocated.
  c.server = static_cast<oci::Server*>(server);
  c.service = static_cast<oci::SvcCtx*>(service);
  c.user = static_cast<oci::Session*>(user);
  bool attached = false;
  if (code == 0) {
    const oci::sword status = calls_.serverAttach(
        c.server, c.error, Raw(alias), static_cast<oci::sb4>(alias.size()), oci::kDefault);
    if (oci::Succeeded(status))
      attached = true;
    else
      code = Failed(s, status, "OCIServerAttach");
  }
  if (code == 0) {
    // Handle-valued attributes are passed with size 0. The server must be set before the session
    // can begin.
    oci::sword status =
        calls_.attrSet(c.service, oci::kHtypeSvcCtx, c.server, 0, oci::kAttrServer, c.error);
    if (oci::Succeeded(status))
      status = calls_.attrSet(c.service, oci::kHtypeSvcCtx, c.user, 0, oci::kAttrSession, c.error);
    if (!oci::Succeeded(status))
      code = Failed(s, status, "OCIAttrSet");
  }
  if (code == 0) {
    const oci::sword status =
        calls_.sessionBegin(c.service, c.error, c.user, oci::kCredExt, oci::kDefault);
    if (!oci::Succeeded(status))
      code = Failed(s, status, "OCISessionBegin");
  }
  if (code == 0)
    return 0;

  // Detached only if the attach succeeded; the session never began when we reach this point, so it
  // is not ended.
  if (attached)
    calls_.serverDetach(c.server, c.error, oci::kDefault);
  FreeLogonHandles(c);
  calls_.handleFree(c.error, oci::kHtypeError);
  c.error = nullptr;
  return code;
}

// Only checks the logon; no statement handle exists until Parse.
int CurrentClient::OpenCursor(OracleSession& s) {
  if (s.Current.service == nullptr)
    return OwnFailure(s, kClientCallFailed, "The Oracle session is not logged on");
  SetCursorReturnCode(s.Cursor, 0);
  return 0;
}

int CurrentClient::Parse(OracleSession& s, const char* sql) {
  CurrentSessionState& c = s.Current;
  // Releases the previous statement and forgets its defined columns, so columns must be defined
  // again after each Parse.
  CloseCursor(s);
  if (c.service == nullptr)
    return OwnFailure(s, kClientCallFailed, "The Oracle session is not logged on");
  const std::string_view text(sql);
  oci::Stmt* statement = nullptr;
  const oci::sword status =
      calls_.stmtPrepare2(c.service, &statement, c.error, Raw(text), Length(text), nullptr, 0,
                          oci::kNativeSyntax, oci::kDefault);
  if (!oci::Succeeded(status))
    return Failed(s, status, "OCIStmtPrepare2");
  c.statement = statement;
  SetCursorReturnCode(s.Cursor, 0);
  return 0;
}

int CurrentClient::Execute(OracleSession& s, CommitFollows follows) {
  CurrentSessionState& c = s.Current;
  // Cleared first, so a failed execute never leaves a commit mark from an earlier one.
  c.committedWithExecute = false;
  if (c.statement == nullptr)
    return OwnFailure(s, kClientCallFailed, "No statement is prepared");
  oci::ub2 type = 0;
  // The statement type decides the iteration count, the prefetch and whether a commit may travel
  // with the execute.
  oci::sword status =
      calls_.attrGet(c.statement, oci::kHtypeStmt, &type, nullptr, oci::kAttrStmtType, c.error);
  if (!oci::Succeeded(status))
    return Failed(s, status, "OCIAttrGet");
  c.query = type == oci::kStmtSelect;
  if (c.query) {
    oci::ub4 rows = kPrefetchRows;
    status = calls_.attrSet(c.statement, oci::kHtypeStmt, &rows, sizeof rows,
                            oci::kAttrPrefetchRows, c.error);
    if (!oci::Succeeded(status))
      return Failed(s, status, "OCIAttrSet");
  }
  // Oracle commits such a statement's work only when it succeeds.
  const bool commit = follows == CommitFollows::Yes && !c.query;
  status = calls_.stmtExecute(c.service, c.statement, c.error, c.query ? 0 : 1, 0, nullptr, nullptr,
                              commit ? oci::kCommitOnSuccess : oci::kDefault);
  // kNoData is not counted as a failure here.
  if (!oci::Succeeded(status) && status != oci::kNoData)
    return Failed(s, status, "OCIStmtExecute");
  c.committedWithExecute = commit;
  SetCursorReturnCode(s.Cursor, 0);
  return 0;
}

int CurrentClient::Define(OracleSession& s, int position, void* buffer, int length, int type) {
  CurrentSessionState& c = s.Current;
  if (c.statement == nullptr)
    return OwnFailure(s, kClientCallFailed, "No statement is prepared");
  // Example: position 9 is above kMaxDefinedColumns (8) and is refused before any call is made.
  if (position < 1 || position > kMaxDefinedColumns || buffer == nullptr || length <= 0 ||
      (type != kExtTypeString && type != kExtTypeInteger)) {
    return OwnFailure(s, kClientCallFailed, "A column is defined out of bounds");
  }
  CurrentSessionState::Column& column = c.columns[static_cast<std::size_t>(position)];
  // Reset before the call, so a define that fails leaves `buffer` null and Fetch skips the column.
  column = CurrentSessionState::Column{};
  // The client library is given the addresses of this column's indicator and return fields, and
  // fills them on each fetch.
  const oci::sword status =
      calls_.defineByPos(c.statement, &column.define, c.error, static_cast<oci::ub4>(position),
                         buffer, length, static_cast<oci::ub2>(type), &column.indicator,
                         &column.returnLength, &column.returnCode, oci::kDefault);
  if (!oci::Succeeded(status))
    return Failed(s, status, "OCIDefineByPos");
  column.buffer = buffer;
  column.length = length;
  column.type = type;
  SetCursorReturnCode(s.Cursor, 0);
  return 0;
}

int CurrentClient::Fetch(OracleSession& s) {
  CurrentSessionState& c = s.Current;
  if (c.statement == nullptr)
    return OwnFailure(s, kClientCallFailed, "No statement is prepared");
  const oci::sword status =
      calls_.stmtFetch2(c.statement, c.error, 1, oci::kFetchNext, 0, oci::kDefault);
  if (status == oci::kNoData) {
    // 1403 is set as the cursor's return code, while the caller receives kFetchNoMore.
    SetCursorReturnCode(s.Cursor, 1403);
    return kFetchNoMore;
  }
  // With info: a value was cut to its buffer, which holds what fits.
  if (!oci::Succeeded(status))
    return Failed(s, status, "OCIStmtFetch2");
  for (const CurrentSessionState::Column& column : c.columns) {
    // An indicator of -1 marks a NULL. A string gets its first byte zeroed; an integer is zeroed
    // across its defined length.
    if (column.buffer == nullptr || column.indicator != -1)
      continue;
    if (column.type == kExtTypeString)
      static_cast<char*>(column.buffer)[0] = '\0';
    else
      std::memset(column.buffer, 0, static_cast<std::size_t>(column.length));
  }
  SetCursorReturnCode(s.Cursor, 0);
  return 0;
}

int CurrentClient::Commit(OracleSession& s) {
  CurrentSessionState& c = s.Current;
  if (c.service == nullptr)
    return OwnFailure(s, kClientCallFailed, "The Oracle session is not logged on");
  // The mark is used up here, so a second Commit after this one goes to the server.
  if (c.committedWithExecute) {
    c.committedWithExecute = false;
    SetCursorReturnCode(s.Cursor, 0);
    return 0;
  }
  const oci::sword status = calls_.transCommit(c.service, c.error, oci::kDefault);
  if (!oci::Succeeded(status))
    return Failed(s, status, "OCITransCommit");
  return 0;
}

// Safe to call with no statement; it resets the query, commit and column state in any case.
void CurrentClient::CloseCursor(OracleSession& s) {
  CurrentSessionState& c = s.Current;
  if (c.statement != nullptr)
    calls_.stmtRelease(c.statement, c.error, nullptr, 0, oci::kDefault);
  c.statement = nullptr;
  c.query = false;
  c.committedWithExecute = false;
  c.columns = {};
}

void CurrentClient::Logoff(OracleSession& s) {
  CurrentSessionState& c = s.Current;
  CloseCursor(s);
  // Only an external logon sets `user`. Such a session is ended before its server is detached, and
  // its handles are freed last.
  if (c.user != nullptr) {
    calls_.sessionEnd(c.service, c.error, c.user, oci::kDefault);
    calls_.serverDetach(c.server, c.error, oci::kDefault);
    FreeLogonHandles(c);
  } else if (c.service != nullptr) {
    calls_.logoff(c.service, c.error);
  }
  if (c.error != nullptr)
    calls_.handleFree(c.error, oci::kHtypeError);
  c.service = nullptr;
  c.error = nullptr;
}

// Frees the handles from session down to server, then nulls all three so a later Logoff does not
// free them again.
void CurrentClient::FreeLogonHandles(CurrentSessionState& c) {
  if (c.user != nullptr)
    calls_.handleFree(c.user, oci::kHtypeSession);
  if (c.service != nullptr)
    calls_.handleFree(c.service, oci::kHtypeSvcCtx);
  if (c.server != nullptr)
    calls_.handleFree(c.server, oci::kHtypeServer);
  c.user = nullptr;
  c.service = nullptr;
  c.server = nullptr;
}

int CurrentClient::ErrorText(OracleSession& s, int code, char* buffer, int size) {
  const CurrentSessionState& c = s.Current;
  // Example: when the last error was 1017 and the caller asks for 942, this writes nothing and
  // returns 0; a match copies the text, cut to `size`, and returns 1.
  if (size <= 0 || code == 0 || code != c.lastErrorCode || c.lastErrorText[0] == '\0')
    return 0;
  CopyText(buffer, static_cast<std::size_t>(size), View(c.lastErrorText));
  return 1;
}

// environment_ is set to null, so the next Logon makes a new environment.
void CurrentClient::Release() {
  if (environment_ != nullptr)
    calls_.handleFree(environment_, oci::kHtypeEnv);
  environment_ = nullptr;
}

}  // namespace kestrin

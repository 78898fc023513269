// The current call set (OCIEnvCreate, OCIHandleAlloc, OCIHandleFree,
// OCILogon, OCILogoff, OCIStmtPrepare2, OCIStmtRelease, OCIStmtExecute,
// OCIDefineByPos, OCIStmtFetch2, OCITransCommit, OCIAttrSet, OCIAttrGet,
// OCIErrorGet, and the logon in steps: OCIServerAttach, OCIServerDetach,
// OCISessionBegin, OCISessionEnd) served on the server's state, beside the
// version-7 calls.
//
// Every call first finds its handles; one that names no live handle of the
// expected type (null, freed, from before a Reset, of another type) gives
// OCI_INVALID_HANDLE and nothing is done: the error handle keeps what an
// earlier call left there. A call whose handles are good clears its error
// handle's record, and leaves there the Oracle error of an OCI_ERROR, of an
// OCI_SUCCESS_WITH_INFO (ORA-24345) and of an OCI_NO_DATA (ORA-01403).
//
// Round trips: OCILogon, OCILogoff, OCITransCommit, OCIStmtExecute,
// OCIServerAttach, OCIServerDetach, OCISessionBegin and OCISessionEnd make
// one each; OCIStmtFetch2 makes one only when the rows prefetched have run
// out; the others are served by the client library alone.
#include <algorithm>
#include <cstring>

#include "Calls.h"
#include "CurrentHandles.h"
#include "Errors.h"
#include "PrefetchedRows.h"
#include "ServerState.h"

namespace kestrin::sim {

namespace {

using oci::sword;
using oci::ub2;
using oci::ub4;

// What OCI_ATTR_STMT_TYPE gives for a text that begins with no keyword of
// a statement.
constexpr ub2 kStmtUnknown = 0;

// What the client library makes of a statement's first keyword, before any
// parse: blanks, comments and opening parentheses are passed over.
ub2 StatementTypeOf(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '(') {
      ++i;
    } else if (sql.compare(i, 2, "--") == 0) {
      const std::size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.compare(i, 2, "/*") == 0) {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  std::size_t end = i;
  while (end < sql.size() &&
         ((sql[end] >= 'A' && sql[end] <= 'Z') || (sql[end] >= 'a' && sql[end] <= 'z'))) {
    ++end;
  }
  const std::string word = UpperCased(sql.substr(i, end - i));
  struct Keyword {
    const char* word;
    ub2 type;
  };
  static constexpr Keyword kKeywords[] = {
      {"SELECT", oci::kStmtSelect}, {"WITH", oci::kStmtSelect},
      {"UPDATE", oci::kStmtUpdate}, {"DELETE", oci::kStmtDelete},
      {"INSERT", oci::kStmtInsert}, {"CREATE", oci::kStmtCreate},
      {"DROP", oci::kStmtDrop},     {"ALTER", oci::kStmtAlter},
      {"BEGIN", oci::kStmtBegin},   {"DECLARE", oci::kStmtDeclare},
      {"CALL", oci::kStmtCall},     {"EXPLAIN", oci::kStmtExplain},
      {"MERGE", oci::kStmtMerge},   {"ROLLBACK", oci::kStmtRollback},
      {"COMMIT", oci::kStmtCommit},
  };
  for (const Keyword& k : kKeywords) {
    if (word == k.word) {
      return k.type;
    }
  }
  return kStmtUnknown;
}

std::string Text(const oci::OraText* text, ub4 length) {
  if (text == nullptr) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(text), length);
}

sword Invalid(CallScope& call) {
  return call.Finish(oci::kInvalidHandle);
}

// Leaves the Oracle error on the error handle; the call gives OCI_ERROR.
sword Failed(CallScope& call, Handle& error, int code) {
  error.errorCode = code;
  return call.Finish(oci::kError);
}

// Leaves ORA-01403 on the error handle; the call gives OCI_NO_DATA.
sword NoData(CallScope& call, Handle& error) {
  error.errorCode = ora::kNoDataFound;
  return call.Finish(oci::kNoData);
}

// The error handle a call was given; null when it names no live error
// handle. Its record is cleared only once all the call's handles are found
// good (Begin).
Handle* ErrorHandle(State& s, const void* address) {
  return FindHandle(s, address, oci::kHtypeError);
}

// The call goes ahead: the error handle's record is the call's own.
void Begin(Handle& error) {
  error.errorCode = 0;
}

// Reads an attribute's value of the given width from the client's memory.
template <typename T>
T Read(const void* from) {
  T value{};
  std::memcpy(&value, from, sizeof value);
  return value;
}

// Writes an attribute's value into the client's memory, and its size.
template <typename T>
void Write(void* to, ub4* size, T value) {
  std::memcpy(to, &value, sizeof value);
  if (size != nullptr) {
    *size = sizeof value;
  }
}

// Hands `count` rows to the defines and gives the call's status.
sword HandOut(State& s, CallScope& call, Handle& error, StatementState& statement, Cursor& cursor,
              std::size_t count) {
  const HandedRows handed = HandOutRows(s, statement, cursor, count);
  if (handed.error != 0) {
    return Failed(call, error, handed.error);
  }
  if (handed.rows < count) {
    statement.ended = true;
    return NoData(call, error);
  }
  if (handed.cut) {
    error.errorCode = ora::kTruncatedOrNullFetch;
    return call.Finish(oci::kSuccessWithInfo);
  }
  return call.Finish(oci::kSuccess);
}

// The statement's cursor on the service's session: the one it has, or a
// new one with the statement's text. 0, or the error opening it raised.
int CursorOnSession(State& s, StatementState& statement, std::uint32_t session, Cursor** cursor) {
  int code = 0;
  *cursor = FindCursor(s, statement.cursor, &code);
  if (*cursor != nullptr && (*cursor)->session == session) {
    return 0;
  }
  CloseCursor(s, statement.cursor);
  statement.cursor = 0;
  std::uint32_t id = 0;
  code = OpenCursor(s, session, &id);
  if (code != 0) {
    return code;
  }
  statement.cursor = id;
  *cursor = FindCursor(s, id, &code);
  std::size_t offset = 0;
  return ParseOnCursor(s, **cursor, statement.sql, false, &offset);
}

}  // namespace

const CurrentCalls& SimCurrentCalls() {
  static const CurrentCalls calls = [] {
    CurrentCalls c;
    c.envCreate = kestrin_sim_OCIEnvCreate;
    c.handleAlloc = kestrin_sim_OCIHandleAlloc;
    c.handleFree = kestrin_sim_OCIHandleFree;
    c.logon = kestrin_sim_OCILogon;
    c.logoff = kestrin_sim_OCILogoff;
    c.stmtPrepare2 = kestrin_sim_OCIStmtPrepare2;
    c.stmtRelease = kestrin_sim_OCIStmtRelease;
    c.stmtExecute = kestrin_sim_OCIStmtExecute;
    c.defineByPos = kestrin_sim_OCIDefineByPos;
    c.stmtFetch2 = kestrin_sim_OCIStmtFetch2;
    c.transCommit = kestrin_sim_OCITransCommit;
    c.attrSet = kestrin_sim_OCIAttrSet;
    c.attrGet = kestrin_sim_OCIAttrGet;
    c.errorGet = kestrin_sim_OCIErrorGet;
    c.serverAttach = kestrin_sim_OCIServerAttach;
    c.serverDetach = kestrin_sim_OCIServerDetach;
    c.sessionBegin = kestrin_sim_OCISessionBegin;
    c.sessionEnd = kestrin_sim_OCISessionEnd;
    c.envNlsCreate = kestrin_sim_OCIEnvNlsCreate;
    return c;
  }();
  return calls;
}

extern "C" {

// The memory functions are not called: the simulator's memory is its own.
sword KESTRIN_OCI_CALL kestrin_sim_OCIEnvCreate(oci::Env** envp, ub4, void*, oci::MallocFn,
                                                oci::ReallocFn, oci::FreeFn,
                                                std::size_t xtramemSize, void** usrmempp) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIEnvCreate");
  if (envp == nullptr) {
    return Invalid(call);
  }
  const std::uint32_t id = NewHandle(s, oci::kHtypeEnv, 0, xtramemSize, usrmempp);
  if (id == 0) {
    *envp = nullptr;
    return call.Finish(oci::kError);
  }
  *envp = static_cast<oci::Env*>(HandleAddress(id));
  if (call.injected() != 0) {
    s.handles[id].errorCode = call.injected();
    return call.Finish(oci::kError);
  }
  return call.Finish(oci::kSuccess);
}

// The server keeps its data in AL32UTF8, so an environment in that set (or in
// NLS_LANG's, id 0) passes every text through as it is; any other set is
// ORA-12715, reported on the environment handle as a real client reports it.
sword KESTRIN_OCI_CALL kestrin_sim_OCIEnvNlsCreate(oci::Env** envp, ub4, void*, oci::MallocFn,
                                                   oci::ReallocFn, oci::FreeFn,
                                                   std::size_t xtramemSize, void** usrmempp,
                                                   oci::ub2 charset, oci::ub2 ncharset) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIEnvNlsCreate");
  if (envp == nullptr) {
    return Invalid(call);
  }
  const std::uint32_t id = NewHandle(s, oci::kHtypeEnv, 0, xtramemSize, usrmempp);
  if (id == 0) {
    *envp = nullptr;
    return call.Finish(oci::kError);
  }
  *envp = static_cast<oci::Env*>(HandleAddress(id));
  const auto known = [](oci::ub2 set) {
    return set == oci::kCharsetFromNlsLang || set == oci::kCharsetAl32Utf8;
  };
  const int code = call.injected() != 0                  ? call.injected()
                   : !known(charset) || !known(ncharset) ? ora::kInvalidCharacterSet
                                                         : 0;
  if (code != 0) {
    s.handles[id].errorCode = code;
    return call.Finish(oci::kError);
  }
  return call.Finish(oci::kSuccess);
}

// Allocates error, statement, server, service context and session handles
// (a statement so made has no text until prepared, and executing it is
// ORA-24337; a service context so made has no session until one is begun on
// it); any other type, and any parent but an environment, is
// OCI_INVALID_HANDLE.
sword KESTRIN_OCI_CALL kestrin_sim_OCIHandleAlloc(const void* parent, void** handle, ub4 type,
                                                  std::size_t xtramemSize, void** usrmempp) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIHandleAlloc");
  std::uint32_t envId = 0;
  Handle* env = FindHandle(s, parent, oci::kHtypeEnv, &envId);
  const bool allocatable = type == oci::kHtypeError || type == oci::kHtypeStmt ||
                           type == oci::kHtypeServer || type == oci::kHtypeSvcCtx ||
                           type == oci::kHtypeSession;
  if (env == nullptr || handle == nullptr || !allocatable) {
    return Invalid(call);
  }
  if (call.injected() != 0) {
    env->errorCode = call.injected();
    return call.Finish(oci::kError);
  }
  const std::uint32_t id = NewHandle(s, type, envId, xtramemSize, usrmempp);
  if (id == 0) {
    env->errorCode = ora::kOutOfMemory;
    return call.Finish(oci::kError);
  }
  *handle = HandleAddress(id);
  return call.Finish(oci::kSuccess);
}

// Frees any live handle of the type named, with what hangs under it: a
// service context ends its session, a statement closes its cursor.
sword KESTRIN_OCI_CALL kestrin_sim_OCIHandleFree(void* handle, ub4 type) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIHandleFree");
  std::uint32_t id = 0;
  if (FindHandle(s, handle, type, &id) == nullptr) {
    return Invalid(call);
  }
  if (call.injected() != 0) {
    return call.Finish(oci::kError);
  }
  FreeHandle(s, id);
  return call.Finish(oci::kSuccess);
}

sword KESTRIN_OCI_CALL kestrin_sim_OCILogon(oci::Env* env, oci::Error* err, oci::SvcCtx** svc,
                                            const oci::OraText* username, ub4 usernameLength,
                                            const oci::OraText* password, ub4 passwordLength,
                                            const oci::OraText* dbname, ub4 dbnameLength) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCILogon");
  LogonRequest request;
  request.user = Text(username, usernameLength);
  request.password = Text(password, passwordLength);
  request.alias = Text(dbname, dbnameLength);
  request.passwordCaseSensitive = true;
  call.record().user = request.user;
  call.record().database = request.alias;
  std::uint32_t envId = 0;
  Handle* error = ErrorHandle(s, err);
  if (FindHandle(s, env, oci::kHtypeEnv, &envId) == nullptr || error == nullptr || svc == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (call.injected() != 0) {
    CountRoundTrips(s, 1);
    return Failed(call, *error, call.injected());
  }
  std::uint32_t session = 0;
  const int code = OpenSession(s, request, &session);
  // An alias that does not resolve fails before anything is sent.
  if (!IsAddressError(code)) {
    CountRoundTrips(s, 1);
  }
  if (code != 0) {
    return Failed(call, *error, code);
  }
  const std::uint32_t id = NewHandle(s, oci::kHtypeSvcCtx, envId, 0, nullptr);
  s.handles[id].session = session;
  *svc = static_cast<oci::SvcCtx*>(HandleAddress(id));
  return call.Finish(oci::kSuccess);
}

// Ends the session and frees the service context.
sword KESTRIN_OCI_CALL kestrin_sim_OCILogoff(oci::SvcCtx* svc, oci::Error* err) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCILogoff");
  std::uint32_t id = 0;
  Handle* error = ErrorHandle(s, err);
  if (FindHandle(s, svc, oci::kHtypeSvcCtx, &id) == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  CountRoundTrips(s, 1);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  FreeHandle(s, id);
  return call.Finish(oci::kSuccess);
}

// Keeps the text for the execute, which parses it: no error is found here.
// The key, language and mode are not looked at.
sword KESTRIN_OCI_CALL kestrin_sim_OCIStmtPrepare2(oci::SvcCtx* svc, oci::Stmt** stmt,
                                                   oci::Error* err, const oci::OraText* text,
                                                   ub4 textLength, const oci::OraText*, ub4, ub4,
                                                   ub4) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIStmtPrepare2");
  call.record().sql = Text(text, textLength);
  Handle* service = FindHandle(s, svc, oci::kHtypeSvcCtx);
  Handle* error = ErrorHandle(s, err);
  if (service == nullptr || error == nullptr || stmt == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  const std::uint32_t id = NewHandle(s, oci::kHtypeStmt, service->parent, 0, nullptr);
  StatementState& statement = s.handles[id].statement;
  statement.prepared = true;
  statement.sql = call.record().sql;
  statement.type = StatementTypeOf(statement.sql);
  *stmt = static_cast<oci::Stmt*>(HandleAddress(id));
  return call.Finish(oci::kSuccess);
}

// Frees the statement, its defines and its cursor.
sword KESTRIN_OCI_CALL kestrin_sim_OCIStmtRelease(oci::Stmt* stmt, oci::Error* err,
                                                  const oci::OraText*, ub4, ub4) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIStmtRelease");
  std::uint32_t id = 0;
  Handle* error = ErrorHandle(s, err);
  if (FindHandle(s, stmt, oci::kHtypeStmt, &id) == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  FreeHandle(s, id);
  return call.Finish(oci::kSuccess);
}

// Runs the statement on the service's session. A query takes `iters` 0 (its
// rows wait for OCIStmtFetch2), or at least 1 to have that many rows handed
// to its defines at once; any other statement takes at least 1 and runs
// `iters` times. The round trip brings as many rows as the statement
// prefetches (OCI_ATTR_PREFETCH_ROWS, 1 unless set) or `iters`, whichever
// is more. With OCI_DESCRIBE_ONLY the statement is only parsed and checked.
// `rowoff` and the snapshots change nothing here, nor does
// OCI_COMMIT_ON_SUCCESS (every statement is committed), which the call log
// records with the mode.
sword KESTRIN_OCI_CALL kestrin_sim_OCIStmtExecute(oci::SvcCtx* svc, oci::Stmt* stmt,
                                                  oci::Error* err, ub4 iters, ub4, const void*,
                                                  void*, ub4 mode) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIStmtExecute");
  Handle* service = FindHandle(s, svc, oci::kHtypeSvcCtx);
  Handle* handle = FindHandle(s, stmt, oci::kHtypeStmt);
  Handle* error = ErrorHandle(s, err);
  if (service == nullptr || handle == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  StatementState& statement = handle->statement;
  call.record().sql = statement.sql;
  call.record().mode = static_cast<int>(mode);
  if (call.injected() != 0) {
    CountRoundTrips(s, 1);
    return Failed(call, *error, call.injected());
  }
  if (!statement.prepared) {
    return Failed(call, *error, ora::kStatementNotPrepared);
  }
  const bool describeOnly = (mode & oci::kDescribeOnly) != 0;
  const bool query = statement.type == oci::kStmtSelect;
  if (!describeOnly && !query && iters == 0) {
    return Failed(call, *error, ora::kZeroIterations);
  }
  if (!describeOnly && query && iters > 0 && statement.defines.empty()) {
    return Failed(call, *error, ora::kDefineNotDone);
  }
  statement.executed = false;
  statement.ended = false;
  statement.transferred = 0;
  statement.endKnown = false;
  statement.rowCount = 0;
  CountRoundTrips(s, 1);
  Cursor* cursor = nullptr;
  int code = CursorOnSession(s, statement, SessionOf(s, *service), &cursor);
  std::size_t offset = 0;
  if (code == 0 && describeOnly) {
    code = ParseOnCursor(s, *cursor, statement.sql, true, &offset);
    return code != 0 ? Failed(call, *error, code) : call.Finish(oci::kSuccess);
  }
  const ub4 runs = query ? 1 : iters;
  for (ub4 run = 0; run < runs && code == 0; ++run) {
    long rows = 0;
    code = ExecuteCursor(s, *cursor, &offset, &rows);
    statement.rowCount += rows;
  }
  if (code != 0) {
    return Failed(call, *error, code);
  }
  statement.run = true;
  if (!cursor->isQuery) {
    return call.Finish(oci::kSuccess);
  }
  statement.executed = true;
  BringRows(statement, *cursor, std::max<std::size_t>(iters, statement.prefetchRows));
  if (iters == 0) {
    return call.Finish(oci::kSuccess);
  }
  return HandOut(s, call, *error, statement, *cursor, iters);
}

// Defines where a column of the statement's rows goes: SQLT_STR, SQLT_INT
// and the other external types the version-7 odefin takes. A position that
// already has a define keeps its handle and takes the new buffers.
sword KESTRIN_OCI_CALL kestrin_sim_OCIDefineByPos(oci::Stmt* stmt, oci::Define** defn,
                                                  oci::Error* err, ub4 position, void* value,
                                                  oci::sb4 valueSize, ub2 dty, void* indicator,
                                                  ub2* returnLength, ub2* returnCode, ub4) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIDefineByPos");
  call.record().position = static_cast<int>(std::min<ub4>(position, INT32_MAX));
  call.record().bufferLength = valueSize;
  call.record().type = dty;
  std::uint32_t id = 0;
  Handle* handle = FindHandle(s, stmt, oci::kHtypeStmt, &id);
  Handle* error = ErrorHandle(s, err);
  if (handle == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  StatementState& statement = handle->statement;
  int code = 0;
  const Cursor* cursor = FindCursor(s, statement.cursor, &code);
  if (position < 1 ||
      (statement.executed && cursor != nullptr && cursor->width && position > *cursor->width)) {
    return Failed(call, *error, ora::kNotInSelectList);
  }
  if (!ValidDefine(dty, valueSize)) {
    return Failed(call, *error, ora::kBadConversion);
  }
  ColumnDefine& column = statement.defines[position];
  if (column.handle == 0) {
    column.handle = NewHandle(s, oci::kHtypeDefine, id, 0, nullptr);
    s.handles[column.handle].position = position;
  }
  column.define =
      Define{value, valueSize, dty, static_cast<short*>(indicator), returnLength, returnCode};
  if (defn != nullptr) {
    *defn = static_cast<oci::Define*>(HandleAddress(column.handle));
  }
  return call.Finish(oci::kSuccess);
}

// Hands the next `rows` rows of the executed query to the defines: from the
// prefetched rows while they last, else over a round trip that brings as
// many rows as wanted or prefetched. OCI_NO_DATA when fewer rows were left
// (those there were are handed out); a fetch after that is ORA-01002, and a
// fetch from a statement never executed ORA-24338.
// `rows` 0 ends the query's fetch. Only OCI_FETCH_NEXT is served (or
// OCI_DEFAULT for it); any other orientation is ORA-24391.
sword KESTRIN_OCI_CALL kestrin_sim_OCIStmtFetch2(oci::Stmt* stmt, oci::Error* err, ub4 rows,
                                                 ub2 orientation, oci::sb4, ub4) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIStmtFetch2");
  Handle* handle = FindHandle(s, stmt, oci::kHtypeStmt);
  Handle* error = ErrorHandle(s, err);
  if (handle == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  StatementState& statement = handle->statement;
  int code = statement.run ? ora::kFetchOutOfSequence : ora::kStatementNotExecuted;
  Cursor* cursor = statement.executed ? FindCursor(s, statement.cursor, &code) : nullptr;
  if (call.injected() != 0) {
    if (cursor != nullptr && statement.transferred == cursor->next && !statement.endKnown) {
      CountRoundTrips(s, 1);
    }
    return call.injected() == ora::kNoDataFound ? NoData(call, *error)
                                                : Failed(call, *error, call.injected());
  }
  if (cursor == nullptr) {
    return Failed(call, *error, code);
  }
  if (orientation != oci::kFetchNext && orientation != oci::kDefault) {
    return Failed(call, *error, ora::kInvalidFetch);
  }
  if (statement.ended) {
    return Failed(call, *error, ora::kFetchOutOfSequence);
  }
  if (rows == 0) {
    statement.ended = true;
    return call.Finish(oci::kSuccess);
  }
  if (statement.defines.empty()) {
    return Failed(call, *error, ora::kDefineNotDone);
  }
  return HandOut(s, call, *error, statement, *cursor, rows);
}

sword KESTRIN_OCI_CALL kestrin_sim_OCITransCommit(oci::SvcCtx* svc, oci::Error* err, ub4) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCITransCommit");
  Handle* service = FindHandle(s, svc, oci::kHtypeSvcCtx);
  Handle* error = ErrorHandle(s, err);
  if (service == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (SessionOf(s, *service) == 0) {
    return Failed(call, *error, ora::kNotLoggedOn);
  }
  CountRoundTrips(s, 1);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  return call.Finish(oci::kSuccess);
}

// Sets a statement's OCI_ATTR_PREFETCH_ROWS or OCI_ATTR_PREFETCH_MEMORY (ub4
// each; the size argument is not looked at); a service context's
// OCI_ATTR_SERVER or OCI_ATTR_SESSION (the attribute is the server or
// session handle itself; any other is ORA-24315); a session's
// OCI_ATTR_USERNAME or OCI_ATTR_PASSWORD (`size` bytes of text). Any other
// attribute, or a handle of another type, is ORA-24315.
sword KESTRIN_OCI_CALL kestrin_sim_OCIAttrSet(void* target, ub4 targetType, void* attribute,
                                              ub4 size, ub4 attributeType, oci::Error* err) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIAttrSet");
  Handle* handle = FindHandle(s, target, targetType);
  Handle* error = ErrorHandle(s, err);
  if (handle == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  if (targetType == oci::kHtypeSvcCtx &&
      (attributeType == oci::kAttrServer || attributeType == oci::kAttrSession)) {
    const bool server = attributeType == oci::kAttrServer;
    std::uint32_t id = 0;
    if (FindHandle(s, attribute, server ? oci::kHtypeServer : oci::kHtypeSession, &id) == nullptr) {
      return Failed(call, *error, ora::kIllegalAttribute);
    }
    (server ? handle->serverHandle : handle->sessionHandle) = id;
    return call.Finish(oci::kSuccess);
  }
  if (targetType == oci::kHtypeSession &&
      (attributeType == oci::kAttrUsername || attributeType == oci::kAttrPassword)) {
    const std::string text = attribute == nullptr
                                 ? std::string()
                                 : std::string(static_cast<const char*>(attribute), size);
    (attributeType == oci::kAttrUsername ? handle->username : handle->password) = text;
    return call.Finish(oci::kSuccess);
  }
  const bool known = targetType == oci::kHtypeStmt && (attributeType == oci::kAttrPrefetchRows ||
                                                       attributeType == oci::kAttrPrefetchMemory);
  if (!known) {
    return Failed(call, *error, ora::kIllegalAttribute);
  }
  if (attribute == nullptr) {
    return Failed(call, *error, ora::kMissingParameter);
  }
  StatementState& statement = handle->statement;
  (attributeType == oci::kAttrPrefetchRows ? statement.prefetchRows : statement.prefetchMemory) =
      Read<ub4>(attribute);
  return call.Finish(oci::kSuccess);
}

// Gives a statement's OCI_ATTR_STMT_TYPE (ub2), OCI_ATTR_ROW_COUNT (ub4:
// the rows handed out of a query so far, or the rows an INSERT, UPDATE or
// DELETE processed), OCI_ATTR_PREFETCH_ROWS or OCI_ATTR_PREFETCH_MEMORY
// (ub4), and its size in *size when size is not null. Any other attribute,
// or a handle of another type, is ORA-24315.
sword KESTRIN_OCI_CALL kestrin_sim_OCIAttrGet(const void* target, ub4 targetType, void* attribute,
                                              ub4* size, ub4 attributeType, oci::Error* err) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIAttrGet");
  Handle* handle = FindHandle(s, target, targetType);
  Handle* error = ErrorHandle(s, err);
  if (handle == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  const bool known =
      targetType == oci::kHtypeStmt &&
      (attributeType == oci::kAttrStmtType || attributeType == oci::kAttrRowCount ||
       attributeType == oci::kAttrPrefetchRows || attributeType == oci::kAttrPrefetchMemory);
  if (!known) {
    return Failed(call, *error, ora::kIllegalAttribute);
  }
  if (attribute == nullptr) {
    return Failed(call, *error, ora::kMissingParameter);
  }
  const StatementState& statement = handle->statement;
  switch (attributeType) {
    case oci::kAttrStmtType:
      Write<ub2>(attribute, size, statement.type);
      break;
    case oci::kAttrRowCount: {
      int code = 0;
      const Cursor* cursor = FindCursor(s, statement.cursor, &code);
      const long count = statement.executed && cursor != nullptr ? static_cast<long>(cursor->next)
                                                                 : statement.rowCount;
      Write<ub4>(attribute, size, static_cast<ub4>(count));
      break;
    }
    case oci::kAttrPrefetchRows:
      Write<ub4>(attribute, size, statement.prefetchRows);
      break;
    default:
      Write<ub4>(attribute, size, statement.prefetchMemory);
      break;
  }
  return call.Finish(oci::kSuccess);
}

// Gives record 1 of an error handle (OCI_HTYPE_ERROR) or of an environment
// (OCI_HTYPE_ENV: why OCIEnvCreate failed): the error number in *errorCode
// and the text ("ORA-nnnnn: ...\n", the same as oerhms gives) cut to the
// buffer with its NUL. OCI_NO_DATA when there is no such record. sqlstate
// is not written.
sword KESTRIN_OCI_CALL kestrin_sim_OCIErrorGet(void* handle, ub4 recordNumber, oci::OraText*,
                                               oci::sb4* errorCode, oci::OraText* buffer,
                                               ub4 bufferSize, ub4 type) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIErrorGet");
  Handle* holder =
      type == oci::kHtypeError || type == oci::kHtypeEnv ? FindHandle(s, handle, type) : nullptr;
  if (holder == nullptr) {
    return Invalid(call);
  }
  if (call.injected() != 0) {
    return call.Finish(oci::kError);
  }
  if (recordNumber != 1 || holder->errorCode == 0) {
    return call.Finish(oci::kNoData);
  }
  if (errorCode != nullptr) {
    *errorCode = holder->errorCode;
  }
  if (buffer != nullptr && bufferSize > 0) {
    const std::string text = MessageText(s, holder->errorCode);
    const std::size_t n = std::min<std::size_t>(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return call.Finish(oci::kSuccess);
}

// Attaches the server handle to the alias (a TNS alias of this database or
// Easy Connect, as OCILogon resolves them): one round trip, none when the
// alias resolves to nothing. A server attached already is ORA-24309.
sword KESTRIN_OCI_CALL kestrin_sim_OCIServerAttach(oci::Server* srv, oci::Error* err,
                                                   const oci::OraText* dblink,
                                                   oci::sb4 dblinkLength, ub4) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIServerAttach");
  const std::string alias = Text(dblink, static_cast<ub4>(std::max<oci::sb4>(dblinkLength, 0)));
  call.record().database = alias;
  Handle* server = FindHandle(s, srv, oci::kHtypeServer);
  Handle* error = ErrorHandle(s, err);
  if (server == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (call.injected() != 0) {
    CountRoundTrips(s, 1);
    return Failed(call, *error, call.injected());
  }
  if (server->attached) {
    return Failed(call, *error, ora::kAlreadyAttached);
  }
  if (const int code = ResolveAlias(alias); code != 0) {
    return Failed(call, *error, code);
  }
  CountRoundTrips(s, 1);
  server->attached = true;
  server->alias = alias;
  return call.Finish(oci::kSuccess);
}

// Detaches the server, ending every session still begun through it: one
// round trip. A server not attached is ORA-01012.
sword KESTRIN_OCI_CALL kestrin_sim_OCIServerDetach(oci::Server* srv, oci::Error* err, ub4) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCIServerDetach");
  std::uint32_t id = 0;
  Handle* server = FindHandle(s, srv, oci::kHtypeServer, &id);
  Handle* error = ErrorHandle(s, err);
  if (server == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (!server->attached) {
    return Failed(call, *error, ora::kNotLoggedOn);
  }
  CountRoundTrips(s, 1);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  EndSessionsOn(s, id);
  server->attached = false;
  server->alias.clear();
  return call.Finish(oci::kSuccess);
}

// Begins a session on the service context's attached server (set with
// OCI_ATTR_SERVER; otherwise ORA-24327): with OCI_CRED_EXT as the user
// identified externally, with OCI_CRED_RDBMS by the session's user name and
// password (compared with case); the errors are OCILogon's. One round trip.
// A session handle with a session begun already is ORA-24313.
sword KESTRIN_OCI_CALL kestrin_sim_OCISessionBegin(oci::SvcCtx* svc, oci::Error* err,
                                                   oci::Session* usrhp, ub4 credentials, ub4) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCISessionBegin");
  call.record().mode = static_cast<int>(credentials);
  Handle* service = FindHandle(s, svc, oci::kHtypeSvcCtx);
  std::uint32_t userId = 0;
  Handle* user = FindHandle(s, usrhp, oci::kHtypeSession, &userId);
  Handle* error = ErrorHandle(s, err);
  if (service == nullptr || user == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  const auto server = s.handles.find(service->serverHandle);
  if (server == s.handles.end() || server->second.type != oci::kHtypeServer ||
      !server->second.attached) {
    return Failed(call, *error, ora::kAttachFirst);
  }
  if (user->session != 0) {
    return Failed(call, *error, ora::kAlreadyAuthenticated);
  }
  call.record().database = server->second.alias;
  CountRoundTrips(s, 1);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  LogonRequest request;
  request.alias = server->second.alias;
  request.passwordCaseSensitive = true;
  if (credentials == oci::kCredExt) {
    request.external = true;
  } else if (credentials == oci::kCredRdbms) {
    request.user = user->username;
    request.password = user->password;
  } else {
    return Failed(call, *error, ora::kLogonDenied);
  }
  std::uint32_t session = 0;
  if (const int code = OpenSession(s, request, &session); code != 0) {
    return Failed(call, *error, code);
  }
  call.record().user = s.sessions[session].user;
  user->session = session;
  user->beganOn = service->serverHandle;
  service->sessionHandle = userId;
  return call.Finish(oci::kSuccess);
}

// Ends the session begun on the session handle: one round trip. A handle
// with no session begun is ORA-01012.
sword KESTRIN_OCI_CALL kestrin_sim_OCISessionEnd(oci::SvcCtx* svc, oci::Error* err,
                                                 oci::Session* usrhp, ub4) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "OCISessionEnd");
  Handle* service = FindHandle(s, svc, oci::kHtypeSvcCtx);
  Handle* user = FindHandle(s, usrhp, oci::kHtypeSession);
  Handle* error = ErrorHandle(s, err);
  if (service == nullptr || user == nullptr || error == nullptr) {
    return Invalid(call);
  }
  Begin(*error);
  if (user->session == 0) {
    return Failed(call, *error, ora::kNotLoggedOn);
  }
  CountRoundTrips(s, 1);
  if (call.injected() != 0) {
    return Failed(call, *error, call.injected());
  }
  CloseSession(s, user->session);
  user->session = 0;
  user->beganOn = 0;
  return call.Finish(oci::kSuccess);
}

}  // extern "C"

}  // namespace kestrin::sim

/*
 * Stands in for the OCI client library in tests: each entry point of a CurrentCalls table is an
 * extern "C" trampoline that forwards to the single live FakeCurrentOci instance. Every call is
 * logged as one line in lines, checks its handles against a registry of fake handles, and then
 * passes through Injected, where tests can script failures or warnings by call name and
 * occurrence. Statements remember their SQL, are matched to scripted rows registered with RowsFor,
 * and Fetch writes those rows into the buffers given to DefineByPos. ErrorGet reads back the error
 * code that an injected failure or a failing row left on a handle.
 */
#include "fakes/FakeCurrentOci.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "text/AsciiCase.h"
#include "text/FixedText.h"

namespace kestrin::test {

namespace {

// The instance that every trampoline forwards to; the trampolines dereference it unchecked, so a
// FakeCurrentOci must exist whenever the table's functions are called.
FakeCurrentOci* live = nullptr;

// Logs exactly length bytes, so the text needs no terminator; a null pointer logs as "null"
// whatever the length.
std::string Text(const oci::OraText* text, oci::ub4 length) {
  return text ? std::string(reinterpret_cast<const char*>(text), length) : "null";
}

// Logs only whether an optional pointer was given, never what it points to.
const char* Set(const void* p) {
  return p ? "set" : "null";
}

extern "C" {
// The three allocator callbacks collapse into one flag that is true when any of them is set, and
// the context pointer is dropped, so the log can only show their presence.
oci::sword KESTRIN_OCI_CALL FakeEnvCreate(oci::Env** env, oci::ub4 mode, void*, oci::MallocFn m,
                                          oci::ReallocFn r, oci::FreeFn f, std::size_t extra,
                                          void** user) {
  return live->EnvCreate(env, mode, m || r || f, extra, user);
}
oci::sword KESTRIN_OCI_CALL FakeEnvNlsCreate(oci::Env** env, oci::ub4 mode, void*, oci::MallocFn m,
                                             oci::ReallocFn r, oci::FreeFn f, std::size_t extra,
                                             void** user, oci::ub2 charset, oci::ub2 ncharset) {
  return live->EnvNlsCreate(env, mode, m || r || f, extra, user, charset, ncharset);
}
oci::sword KESTRIN_OCI_CALL FakeHandleAlloc(const void* parent, void** handle, oci::ub4 type,
                                            std::size_t extra, void** user) {
  return live->HandleAlloc(parent, handle, type, extra, user);
}
oci::sword KESTRIN_OCI_CALL FakeHandleFree(void* handle, oci::ub4 type) {
  return live->HandleFree(handle, type);
}
oci::sword KESTRIN_OCI_CALL FakeLogon(oci::Env* env, oci::Error* err, oci::SvcCtx** svc,
                                      const oci::OraText* u, oci::ub4 ul, const oci::OraText* p,
                                      oci::ub4 pl, const oci::OraText* d, oci::ub4 dl) {
  return live->Logon(env, err, svc, u, ul, p, pl, d, dl);
}
oci::sword KESTRIN_OCI_CALL FakeLogoff(oci::SvcCtx* svc, oci::Error* err) {
  return live->Logoff(svc, err);
}
oci::sword KESTRIN_OCI_CALL FakePrepare(oci::SvcCtx* svc, oci::Stmt** stmt, oci::Error* err,
                                        const oci::OraText* text, oci::ub4 length,
                                        const oci::OraText* key, oci::ub4 keyLength,
                                        oci::ub4 language, oci::ub4 mode) {
  return live->Prepare(svc, stmt, err, text, length, key, keyLength, language, mode);
}
oci::sword KESTRIN_OCI_CALL FakeRelease(oci::Stmt* stmt, oci::Error* err, const oci::OraText* key,
                                        oci::ub4 keyLength, oci::ub4 mode) {
  return live->Release(stmt, err, key, keyLength, mode);
}
oci::sword KESTRIN_OCI_CALL FakeExecute(oci::SvcCtx* svc, oci::Stmt* stmt, oci::Error* err,
                                        oci::ub4 iters, oci::ub4 rowoff, const void* in, void* out,
                                        oci::ub4 mode) {
  return live->Execute(svc, stmt, err, iters, rowoff, in, out, mode);
}
oci::sword KESTRIN_OCI_CALL FakeDefine(oci::Stmt* stmt, oci::Define** define, oci::Error* err,
                                       oci::ub4 position, void* value, oci::sb4 size, oci::ub2 type,
                                       void* indicator, oci::ub2* length, oci::ub2* code,
                                       oci::ub4 mode) {
  return live->DefineByPos(stmt, define, err, position, value, size, type, indicator, length, code,
                           mode);
}
oci::sword KESTRIN_OCI_CALL FakeFetch(oci::Stmt* stmt, oci::Error* err, oci::ub4 rows,
                                      oci::ub2 orientation, oci::sb4 offset, oci::ub4 mode) {
  return live->Fetch(stmt, err, rows, orientation, offset, mode);
}
oci::sword KESTRIN_OCI_CALL FakeCommit(oci::SvcCtx* svc, oci::Error* err, oci::ub4 flags) {
  return live->Commit(svc, err, flags);
}
oci::sword KESTRIN_OCI_CALL FakeAttrSet(void* target, oci::ub4 targetType, void* value,
                                        oci::ub4 size, oci::ub4 attribute, oci::Error* err) {
  return live->AttrSet(target, targetType, value, size, attribute, err);
}
oci::sword KESTRIN_OCI_CALL FakeAttrGet(const void* target, oci::ub4 targetType, void* value,
                                        oci::ub4* size, oci::ub4 attribute, oci::Error* err) {
  return live->AttrGet(target, targetType, value, size, attribute, err);
}
oci::sword KESTRIN_OCI_CALL FakeErrorGet(void* handle, oci::ub4 record, oci::OraText* sqlstate,
                                         oci::sb4* code, oci::OraText* buffer, oci::ub4 size,
                                         oci::ub4 type) {
  return live->ErrorGet(handle, record, sqlstate, code, buffer, size, type);
}
oci::sword KESTRIN_OCI_CALL FakeServerAttach(oci::Server* server, oci::Error* err,
                                             const oci::OraText* link, oci::sb4 linkLength,
                                             oci::ub4 mode) {
  return live->ServerAttach(server, err, link, linkLength, mode);
}
oci::sword KESTRIN_OCI_CALL FakeServerDetach(oci::Server* server, oci::Error* err, oci::ub4 mode) {
  return live->ServerDetach(server, err, mode);
}
oci::sword KESTRIN_OCI_CALL FakeSessionBegin(oci::SvcCtx* svc, oci::Error* err,
                                             oci::Session* session, oci::ub4 credentials,
                                             oci::ub4 mode) {
  return live->SessionBegin(svc, err, session, credentials, mode);
}
oci::sword KESTRIN_OCI_CALL FakeSessionEnd(oci::SvcCtx* svc, oci::Error* err, oci::Session* session,
                                           oci::ub4 mode) {
  return live->SessionEnd(svc, err, session, mode);
}
}

}  // namespace

// Lets tests reach the fake that the trampolines are using at the moment.
FakeCurrentOci* FakeCurrentOci::Current() {
  return live;
}

// Constructing a fake makes it the live one, replacing any earlier instance; the table's entries
// must stay in the field order of CurrentCalls, which puts the NLS environment call last.
FakeCurrentOci::FakeCurrentOci() {
  live = this;
  calls_ = CurrentCalls{FakeEnvCreate,    FakeHandleAlloc, FakeHandleFree,   FakeLogon,
                        FakeLogoff,       FakePrepare,     FakeRelease,      FakeExecute,
                        FakeDefine,       FakeFetch,       FakeCommit,       FakeAttrSet,
                        FakeAttrGet,      FakeErrorGet,    FakeServerAttach, FakeServerDetach,
                        FakeSessionBegin, FakeSessionEnd,  FakeEnvNlsCreate};
}

// Clears the global only if this instance is still the live one, so destroying an older fake does
// not unregister a newer one.
FakeCurrentOci::~FakeCurrentOci() {
  if (live == this)
    live = nullptr;
}

// Makes the occurrence-th call of that name fail; a negative code is returned as the status
// itself, any other code is stored on the error handle and the call returns kError. A later Fail
// for the same call and occurrence overwrites the earlier code.
void FakeCurrentOci::Fail(const std::string& call, int occurrence, int code) {
  failures_[call][occurrence] = code;
}

// Makes the occurrence-th call record the code on its error handle while still succeeding, which
// Done turns into kSuccessWithInfo.
void FakeCurrentOci::Warn(const std::string& call, int occurrence, int code) {
  warnings_[call][occurrence] = code;
}

// Rules are searched in the order they were added, and a statement takes the rows of the first
// rule whose needle appears anywhere in its SQL.
void FakeCurrentOci::RowsFor(const std::string& needle, std::vector<FakeRow> rows) {
  rowRules_.emplace_back(needle, std::move(rows));
}

// Each log line starts with the call name followed by a space, so the text before the first space
// gives names such as "OCILogon".
std::vector<std::string> FakeCurrentOci::Names() const {
  std::vector<std::string> names;
  for (const auto& line : lines)
    names.push_back(line.substr(0, line.find(' ')));
  return names;
}

// Counts log entries rather than successful calls, so a call rejected for a bad handle still
// counts.
int FakeCurrentOci::Count(const std::string& call) const {
  const auto names = Names();
  return static_cast<int>(std::count(names.begin(), names.end(), call));
}

// Only service contexts created by Logon are named with the "svc" prefix, so a "ctx" handle from
// HandleAlloc never counts; a session counts once SessionBegin has marked it live and until
// SessionEnd clears it.
bool FakeCurrentOci::LoggedOn() const {
  return std::any_of(handles_.begin(), handles_.end(), [](const auto& h) {
    return (h.second.type == oci::kHtypeSvcCtx && h.second.name.rfind("svc", 0) == 0 &&
            h.second.live) ||
           (h.second.type == oci::kHtypeSession && h.second.live);
  });
}

// Handles that were freed or never created by the fake log as "unknown", which keeps stale
// pointers visible in the log.
std::string FakeCurrentOci::Name(const void* handle) const {
  if (handle == nullptr)
    return "null";
  const auto found = handles_.find(handle);
  return found == handles_.end() ? "unknown" : found->second.name;
}

// Each handle is the address of a one-byte allocation kept in storage_ until the fake is
// destroyed; since freeing only drops the registry entry, no address is handed out twice. The
// environment is always named "env", while other prefixes get a per-prefix counter, so the first
// two error handles are "err1" and "err2".
void* FakeCurrentOci::NewHandle(const std::string& prefix, oci::ub4 type) {
  storage_.push_back(std::make_unique<char>());
  void* handle = storage_.back().get();
  const std::string name = prefix == "env" ? prefix : prefix + std::to_string(++serials_[prefix]);
  handles_[handle] = Handle{name, type, 0, false};
  return handle;
}

// Reads and resets the warning flag set by Injected, so a scripted warning affects only the call
// that consumed it.
oci::sword FakeCurrentOci::Done() {
  return std::exchange(warned_, false) ? oci::kSuccessWithInfo : oci::kSuccess;
}

// A handle passes only if the fake created it, it has not been freed, and its recorded type
// matches the one the caller claims.
bool FakeCurrentOci::Known(const void* handle, oci::ub4 type) const {
  const auto found = handles_.find(handle);
  return found != handles_.end() && found->second.type == type;
}

// Counts every call of this name that reaches injection, starting at 1, so occurrences refer to
// calls that passed handle checks; calls rejected earlier do not advance the count.
oci::sword FakeCurrentOci::Injected(const std::string& call, void* err) {
  const int n = ++counts_[call];
  warned_ = false;
  // A warning stores its code on err only when err is a registered handle, but the flag is set
  // either way.
  if (const auto warned = warnings_.find(call); warned != warnings_.end()) {
    if (const auto code = warned->second.find(n); code != warned->second.end()) {
      if (const auto handle = handles_.find(err); handle != handles_.end())
        handle->second.error = code->second;
      warned_ = true;
    }
  }
  const auto calls = failures_.find(call);
  if (calls == failures_.end())
    return oci::kSuccess;
  const auto code = calls->second.find(n);
  if (code == calls->second.end())
    return oci::kSuccess;
  // Negative codes are passed through as the status, which lets tests return other statuses such
  // as kInvalidHandle without touching any handle.
  if (code->second < 0)
    return code->second;
  if (const auto handle = handles_.find(err); handle != handles_.end())
    handle->second.error = code->second;
  return oci::kError;
}

// The env handle doubles as the error target, so an injected code lands on it and can be read back
// with ErrorGet on the env handle.
oci::sword FakeCurrentOci::EnvCreate(oci::Env** env, oci::ub4 mode, bool allocators,
                                     std::size_t extra, void** user) {
  lines.push_back("OCIEnvCreate mode=" + std::to_string(mode) +
                  " allocators=" + (allocators ? "set" : "null") +
                  " extra=" + std::to_string(extra) + " user=" + Set(user));
  *env = static_cast<oci::Env*>(NewHandle("env", oci::kHtypeEnv));
  // The status from Injected is returned without going through Done, so an injected warning leaves
  // its code on the env handle but the call still returns plain kSuccess. The handle is written to
  // *env even when the call fails.
  const oci::sword status = Injected("OCIEnvCreate", *env);
  return status;
}

oci::sword FakeCurrentOci::EnvNlsCreate(oci::Env** env, oci::ub4 mode, bool allocators,
                                        std::size_t extra, void** user, oci::ub2 charset,
                                        oci::ub2 ncharset) {
  lines.push_back("OCIEnvNlsCreate mode=" + std::to_string(mode) +
                  " allocators=" + (allocators ? "set" : "null") +
                  " extra=" + std::to_string(extra) + " user=" + Set(user) +
                  " charset=" + std::to_string(charset) + " ncharset=" + std::to_string(ncharset));
  *env = static_cast<oci::Env*>(NewHandle("env", oci::kHtypeEnv));
  // Behaves like EnvCreate, only with the two character set ids added to the log.
  return Injected("OCIEnvNlsCreate", *env);
}

// Only error, server, service context and session handles can be allocated; any other type, or a
// parent that is not the fake environment, returns kInvalidHandle before the call is counted for
// injection.
oci::sword FakeCurrentOci::HandleAlloc(const void* parent, void** handle, oci::ub4 type,
                                       std::size_t extra, void** user) {
  lines.push_back("OCIHandleAlloc parent=" + Name(parent) + " type=" + std::to_string(type) +
                  " extra=" + std::to_string(extra) + " user=" + Set(user));
  const char* prefix = type == oci::kHtypeError     ? "err"
                       : type == oci::kHtypeServer  ? "srv"
                       : type == oci::kHtypeSvcCtx  ? "ctx"
                       : type == oci::kHtypeSession ? "usr"
                                                    : nullptr;
  if (!Known(parent, oci::kHtypeEnv) || prefix == nullptr)
    return oci::kInvalidHandle;
  // No error handle exists yet, so an injected failure here returns kError with no code recorded
  // anywhere.
  if (const oci::sword status = Injected("OCIHandleAlloc", nullptr); status != oci::kSuccess)
    return status;
  *handle = NewHandle(prefix, type);
  return Done();
}

// Freeing is never injected and does not touch statement state; it only removes the registry
// entry, so later calls with this handle log "unknown" and fail Known.
oci::sword FakeCurrentOci::HandleFree(void* handle, oci::ub4 type) {
  lines.push_back("OCIHandleFree " + Name(handle) + " type=" + std::to_string(type));
  if (!Known(handle, type))
    return oci::kInvalidHandle;
  handles_.erase(handle);
  return oci::kSuccess;
}

// Logs the password in clear, so tests can check exactly which credentials were passed.
oci::sword FakeCurrentOci::Logon(oci::Env* env, oci::Error* err, oci::SvcCtx** svc,
                                 const oci::OraText* user, oci::ub4 userLength,
                                 const oci::OraText* password, oci::ub4 passwordLength,
                                 const oci::OraText* db, oci::ub4 dbLength) {
  lines.push_back("OCILogon env=" + Name(env) + " err=" + Name(err) +
                  " user=" + Text(user, userLength) +
                  " password=" + Text(password, passwordLength) + " db=" + Text(db, dbLength));
  if (!Known(env, oci::kHtypeEnv) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  if (const oci::sword status = Injected("OCILogon", err); status != oci::kSuccess)
    return status;
  *svc = static_cast<oci::SvcCtx*>(NewHandle("svc", oci::kHtypeSvcCtx));
  handles_[*svc].live = true;
  return Done();
}

oci::sword FakeCurrentOci::Logoff(oci::SvcCtx* svc, oci::Error* err) {
  lines.push_back("OCILogoff svc=" + Name(svc) + " err=" + Name(err));
  if (!Known(svc, oci::kHtypeSvcCtx) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  // The service context goes with the session, whatever the server says.
  handles_.erase(svc);
  // Because the context is erased before injection, a scripted Logoff failure still leaves
  // LoggedOn false.
  return Injected("OCILogoff", err);
}

// The key, language and mode only reach the log; statement caching is not modelled.
oci::sword FakeCurrentOci::Prepare(oci::SvcCtx* svc, oci::Stmt** stmt, oci::Error* err,
                                   const oci::OraText* text, oci::ub4 length,
                                   const oci::OraText* key, oci::ub4 keyLength, oci::ub4 language,
                                   oci::ub4 mode) {
  lines.push_back("OCIStmtPrepare2 svc=" + Name(svc) + " err=" + Name(err) + " sql=" +
                  Text(text, length) + " key=" + Set(key) + " keylen=" + std::to_string(keyLength) +
                  " language=" + std::to_string(language) + " mode=" + std::to_string(mode));
  if (!Known(svc, oci::kHtypeSvcCtx) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  if (const oci::sword status = Injected("OCIStmtPrepare2", err); status != oci::kSuccess)
    return status;
  *stmt = static_cast<oci::Stmt*>(NewHandle("stmt", oci::kHtypeStmt));
  // Each prepared statement starts unexecuted, with no columns and its row cursor at zero.
  Statement& statement = statements_[*stmt];
  statement.sql = Text(text, length);
  for (const auto& [needle, rows] : rowRules_) {
    if (statement.sql.find(needle) != std::string::npos) {
      // Points into rowRules_ rather than copying, so every statement that matches the same rule
      // reads the same row list.
      statement.rows = &rows;
      break;
    }
  }
  return Done();
}

// Release is never injected and always succeeds on a known statement, dropping both its handle and
// its columns, rows and cursor.
oci::sword FakeCurrentOci::Release(oci::Stmt* stmt, oci::Error* err, const oci::OraText* key,
                                   oci::ub4 keyLength, oci::ub4 mode) {
  lines.push_back("OCIStmtRelease " + Name(stmt) + " err=" + Name(err) + " key=" + Set(key) +
                  " keylen=" + std::to_string(keyLength) + " mode=" + std::to_string(mode));
  if (!Known(stmt, oci::kHtypeStmt))
    return oci::kInvalidHandle;
  handles_.erase(stmt);
  statements_.erase(stmt);
  return oci::kSuccess;
}

// Iterations, row offset and snapshots are logged but otherwise ignored; execution only flags the
// statement so that Fetch will return rows.
oci::sword FakeCurrentOci::Execute(oci::SvcCtx* svc, oci::Stmt* stmt, oci::Error* err,
                                   oci::ub4 iters, oci::ub4 rowoff, const void* snapIn,
                                   void* snapOut, oci::ub4 mode) {
  lines.push_back("OCIStmtExecute svc=" + Name(svc) + " " + Name(stmt) + " err=" + Name(err) +
                  " iters=" + std::to_string(iters) + " rowoff=" + std::to_string(rowoff) +
                  " snapshots=" + Set(snapIn) + "," + Set(snapOut) +
                  " mode=" + std::to_string(mode));
  if (!Known(svc, oci::kHtypeSvcCtx) || !Known(stmt, oci::kHtypeStmt) ||
      !Known(err, oci::kHtypeError)) {
    return oci::kInvalidHandle;
  }
  if (const oci::sword status = Injected("OCIStmtExecute", err); status != oci::kSuccess)
    return status;
  statements_[stmt].executed = true;
  return Done();
}

// Column bindings are stored by position, so defining the same position again replaces the earlier
// buffer; the value, indicator and size given here are where Fetch later writes.
oci::sword FakeCurrentOci::DefineByPos(oci::Stmt* stmt, oci::Define** define, oci::Error* err,
                                       oci::ub4 position, void* value, oci::sb4 size, oci::ub2 type,
                                       void* indicator, oci::ub2* length, oci::ub2* code,
                                       oci::ub4 mode) {
  lines.push_back("OCIDefineByPos " + Name(stmt) + " err=" + Name(err) +
                  " position=" + std::to_string(position) + " size=" + std::to_string(size) +
                  " type=" + std::to_string(type) + " value=" + Set(value) +
                  " indicator=" + Set(indicator) + " length=" + Set(length) + " code=" + Set(code) +
                  " mode=" + std::to_string(mode));
  if (!Known(stmt, oci::kHtypeStmt) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  if (const oci::sword status = Injected("OCIDefineByPos", err); status != oci::kSuccess)
    return status;
  // Define handles belong to their statement; the fake does not count them.
  *define = reinterpret_cast<oci::Define*>(&defineToken_);
  statements_[stmt].columns[position] =
      Column{value, size, type, static_cast<oci::sb2*>(indicator)};
  return Done();
}

// Each call hands over at most one scripted row, whatever the requested row count, orientation or
// offset.
oci::sword FakeCurrentOci::Fetch(oci::Stmt* stmt, oci::Error* err, oci::ub4 rows,
                                 oci::ub2 orientation, oci::sb4 offset, oci::ub4 mode) {
  lines.push_back("OCIStmtFetch2 " + Name(stmt) + " err=" + Name(err) +
                  " rows=" + std::to_string(rows) + " orientation=" + std::to_string(orientation) +
                  " offset=" + std::to_string(offset) + " mode=" + std::to_string(mode));
  if (!Known(stmt, oci::kHtypeStmt) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  if (const oci::sword status = Injected("OCIStmtFetch2", err); status != oci::kSuccess)
    return status;
  Statement& statement = statements_[stmt];
  // An unexecuted statement, one with no matching rule, or one whose rows are used up all report
  // kNoData rather than an error.
  if (!statement.executed || statement.rows == nullptr ||
      statement.next >= statement.rows->size()) {
    return oci::kNoData;
  }
  // The cursor advances before the row is inspected, so a row that makes the fetch fail is
  // consumed and the next fetch moves on to the following row.
  const FakeRow& row = (*statement.rows)[statement.next++];
  if (row.fetchResult != 0) {
    handles_[err].error = row.fetchResult;
    return oci::kError;
  }
  // String columns at any position other than 2 get the row's text, and four-byte integer columns
  // get the row's position; every other column, including a string column at position 2, is left
  // untouched.
  for (auto& [position, column] : statement.columns) {
    if (column.type == oci::kSqltStr && position != 2) {
      // A null row needs an indicator to report it; without one the fetch fails with code 1405 on
      // the error handle, possibly after earlier columns were already written.
      if (row.null && column.indicator == nullptr) {
        handles_[err].error = 1405;
        return oci::kError;
      }
      if (column.indicator)
        *column.indicator = row.null ? -1 : 0;
      // For null rows only the indicator is set to -1; the text buffer keeps whatever it held
      // before.
      if (!row.null)
        CopyText(static_cast<char*>(column.value), static_cast<std::size_t>(column.size), row.text);
    } else if (column.type == oci::kSqltInt && column.size == 4) {
      const std::int32_t v = row.position;
      std::memcpy(column.value, &v, 4);
      if (column.indicator)
        *column.indicator = 0;
    }
  }
  return Done();
}

// Commit has no state of its own: it only checks its handles and applies any scripted failure or
// warning.
oci::sword FakeCurrentOci::Commit(oci::SvcCtx* svc, oci::Error* err, oci::ub4 flags) {
  lines.push_back("OCITransCommit svc=" + Name(svc) + " err=" + Name(err) +
                  " flags=" + std::to_string(flags));
  if (!Known(svc, oci::kHtypeSvcCtx) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  if (const oci::sword status = Injected("OCITransCommit", err); status != oci::kSuccess)
    return status;
  return Done();
}

oci::sword FakeCurrentOci::AttrSet(void* target, oci::ub4 targetType, void* value, oci::ub4 size,
                                   oci::ub4 attribute, oci::Error* err) {
  // The logged value depends on its shape: a registered handle passed with size 0 logs by name,
  // bytes set on a session log as text of the given size, four-byte values log as an unsigned
  // number, and anything else logs as "null".
  std::string shown = "null";
  if (value && size == 0 && handles_.count(value) != 0) {
    shown = Name(value);  // a handle set on another
  } else if (value && targetType == oci::kHtypeSession) {
    shown = std::string(static_cast<const char*>(value), size);
  } else if (value && size == 4) {
    oci::ub4 v = 0;
    std::memcpy(&v, value, 4);
    shown = std::to_string(v);
  }
  lines.push_back("OCIAttrSet " + Name(target) + " type=" + std::to_string(targetType) +
                  " value=" + shown + " size=" + std::to_string(size) +
                  " attribute=" + std::to_string(attribute) + " err=" + Name(err));
  // Nothing is stored; attribute values exist only in the log.
  if (!Known(target, targetType) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  if (const oci::sword status = Injected("OCIAttrSet", err); status != oci::kSuccess)
    return status;
  return Done();
}

oci::sword FakeCurrentOci::AttrGet(const void* target, oci::ub4 targetType, void* value,
                                   oci::ub4* size, oci::ub4 attribute, oci::Error* err) {
  lines.push_back("OCIAttrGet " + Name(target) + " type=" + std::to_string(targetType) + " size=" +
                  Set(size) + " attribute=" + std::to_string(attribute) + " err=" + Name(err));
  if (!Known(target, targetType) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  if (const oci::sword status = Injected("OCIAttrGet", err); status != oci::kSuccess)
    return status;
  // Only the statement type can be read; any other attribute returns kError after injection, with
  // no code set on the error handle.
  if (attribute != oci::kAttrStmtType)
    return oci::kError;
  // Leading spaces, tabs and newlines are skipped and the text is lowercased, so "  WITH t AS ..."
  // and "select 1" both report kStmtSelect, while any other statement reports 4.
  std::string first = statements_[target].sql;
  first = first.substr(first.find_first_not_of(" \t\n"));
  ToLowerAscii(first);
  const oci::ub2 type =
      first.rfind("select", 0) == 0 || first.rfind("with", 0) == 0 ? oci::kStmtSelect : oci::ub2{4};
  std::memcpy(value, &type, sizeof type);
  return Done();
}

// Looks the handle up directly rather than through Known, so any registered handle whose type
// matches, the env handle included, can report its stored code.
oci::sword FakeCurrentOci::ErrorGet(void* handle, oci::ub4 record, oci::OraText* sqlstate,
                                    oci::sb4* code, oci::OraText* buffer, oci::ub4 size,
                                    oci::ub4 type) {
  lines.push_back("OCIErrorGet " + Name(handle) + " record=" + std::to_string(record) +
                  " sqlstate=" + Set(sqlstate) + " size=" + std::to_string(size) +
                  " type=" + std::to_string(type));
  const auto found = handles_.find(handle);
  if (found == handles_.end() || found->second.type != type)
    return oci::kInvalidHandle;
  const int error = found->second.error;
  // Only one record per handle is kept, so record 1 is the only one ever found, and a handle with
  // no stored code reports kNoData.
  if (record != 1 || error == 0)
    return oci::kNoData;
  std::string text;
  // Texts from errorTexts take precedence; otherwise the code is formatted into a fixed message,
  // so code 942 gives "ORA-00942: fake error" followed by a newline.
  if (const auto t = errorTexts.find(error); t != errorTexts.end()) {
    text = t->second;
  } else {
    char line[64];
    std::snprintf(line, sizeof line, "ORA-%05d: fake error\n", error);
    text = line;
  }
  *code = error;
  if (size > 0)
    CopyText(reinterpret_cast<char*>(buffer), size, text);
  return oci::kSuccess;
}

oci::sword FakeCurrentOci::ServerAttach(oci::Server* server, oci::Error* err,
                                        const oci::OraText* link, oci::sb4 linkLength,
                                        oci::ub4 mode) {
  // A negative link length is logged as an empty link while the raw length is logged beside it.
  lines.push_back("OCIServerAttach " + Name(server) + " err=" + Name(err) +
                  " link=" + Text(link, static_cast<oci::ub4>(std::max<oci::sb4>(linkLength, 0))) +
                  " length=" + std::to_string(linkLength) + " mode=" + std::to_string(mode));
  if (!Known(server, oci::kHtypeServer) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  if (const oci::sword status = Injected("OCIServerAttach", err); status != oci::kSuccess)
    return status;
  // Marking the server live is only bookkeeping; nothing in these calls checks it before a session
  // begins.
  handles_[server].live = true;
  return Done();
}

oci::sword FakeCurrentOci::ServerDetach(oci::Server* server, oci::Error* err, oci::ub4 mode) {
  lines.push_back("OCIServerDetach " + Name(server) + " err=" + Name(err) +
                  " mode=" + std::to_string(mode));
  if (!Known(server, oci::kHtypeServer) || !Known(err, oci::kHtypeError))
    return oci::kInvalidHandle;
  // The server is marked detached before injection, so a scripted detach failure still leaves it
  // not live.
  handles_[server].live = false;
  if (const oci::sword status = Injected("OCIServerDetach", err); status != oci::kSuccess)
    return status;
  return Done();
}

oci::sword FakeCurrentOci::SessionBegin(oci::SvcCtx* svc, oci::Error* err, oci::Session* session,
                                        oci::ub4 credentials, oci::ub4 mode) {
  lines.push_back("OCISessionBegin svc=" + Name(svc) + " err=" + Name(err) + " " + Name(session) +
                  " credentials=" + std::to_string(credentials) + " mode=" + std::to_string(mode));
  if (!Known(svc, oci::kHtypeSvcCtx) || !Known(err, oci::kHtypeError) ||
      !Known(session, oci::kHtypeSession)) {
    return oci::kInvalidHandle;
  }
  if (const oci::sword status = Injected("OCISessionBegin", err); status != oci::kSuccess)
    return status;
  // Once live, the session makes LoggedOn true even when no Logon service context exists.
  handles_[session].live = true;
  return Done();
}

oci::sword FakeCurrentOci::SessionEnd(oci::SvcCtx* svc, oci::Error* err, oci::Session* session,
                                      oci::ub4 mode) {
  lines.push_back("OCISessionEnd svc=" + Name(svc) + " err=" + Name(err) + " " + Name(session) +
                  " mode=" + std::to_string(mode));
  if (!Known(svc, oci::kHtypeSvcCtx) || !Known(err, oci::kHtypeError) ||
      !Known(session, oci::kHtypeSession)) {
    return oci::kInvalidHandle;
  }
  // The session ends whatever the server says.
  handles_[session].live = false;
  if (const oci::sword status = Injected("OCISessionEnd", err); status != oci::kSuccess)
    return status;
  return Done();
}

}  // namespace kestrin::test

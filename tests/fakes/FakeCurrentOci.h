// A scripted client library of the current call set for tests: the calls
// over query rows a test sets, recording every call with every argument
// as one line in order, handing out handles it counts, and failing any call a
// test names. One instance is live at a time (the calls are plain functions).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeOci.h"  // FakeRow
#include "oracle/CurrentCalls.h"

namespace kestrin::test {

class FakeCurrentOci {
 public:
  FakeCurrentOci();
  ~FakeCurrentOci();
  FakeCurrentOci(const FakeCurrentOci&) = delete;
  FakeCurrentOci& operator=(const FakeCurrentOci&) = delete;

  const CurrentCalls& Calls() const { return calls_; }

  // The `occurrence`-th call named `call` ("OCILogon", ...; from 1) fails:
  // with `code` > 0 it returns OCI_ERROR and its error handle holds ORA-code;
  // with `code` < 0 it returns `code` as its status and leaves no record.
  void Fail(const std::string& call, int occurrence, int code);
  // The `occurrence`-th call named `call` does its work and returns
  // OCI_SUCCESS_WITH_INFO, with the warning ORA-code on its error handle.
  void Warn(const std::string& call, int occurrence, int code);
  // Forgets the failures not yet met (the counts go on).
  void ClearFailures() { failures_.clear(); }
  // The rows a query yields when its SQL contains `needle` (first match
  // wins): the text in columns 1 and 3, the number in column 2.
  void RowsFor(const std::string& needle, std::vector<FakeRow> rows);
  std::map<int, std::string> errorTexts;  // default "ORA-NNNNN: fake error\n"

  // Every call, one line each: its name and its arguments, handles by name
  // (env, err1, svc1, stmt1, ...), texts as they were passed.
  std::vector<std::string> lines;
  std::vector<std::string> Names() const;  // the calls' names only
  int Count(const std::string& call) const;
  // Handles allocated and not yet freed, of every type.
  int LiveHandles() const { return static_cast<int>(handles_.size()); }
  // Whether a session is alive: a service context from OCILogon, or a
  // session begun with OCISessionBegin and not yet ended.
  bool LoggedOn() const;

  // The calls' bodies (public for the plain functions that forward here).
  oci::sword EnvCreate(oci::Env** env, oci::ub4 mode, bool allocators, std::size_t extra,
                       void** user);
  oci::sword EnvNlsCreate(oci::Env** env, oci::ub4 mode, bool allocators, std::size_t extra,
                          void** user, oci::ub2 charset, oci::ub2 ncharset);
  oci::sword HandleAlloc(const void* parent, void** handle, oci::ub4 type, std::size_t extra,
                         void** user);
  oci::sword HandleFree(void* handle, oci::ub4 type);
  oci::sword Logon(oci::Env* env, oci::Error* err, oci::SvcCtx** svc, const oci::OraText* user,
                   oci::ub4 userLength, const oci::OraText* password, oci::ub4 passwordLength,
                   const oci::OraText* db, oci::ub4 dbLength);
  oci::sword Logoff(oci::SvcCtx* svc, oci::Error* err);
  oci::sword Prepare(oci::SvcCtx* svc, oci::Stmt** stmt, oci::Error* err, const oci::OraText* text,
                     oci::ub4 length, const oci::OraText* key, oci::ub4 keyLength,
                     oci::ub4 language, oci::ub4 mode);
  oci::sword Release(oci::Stmt* stmt, oci::Error* err, const oci::OraText* key, oci::ub4 keyLength,
                     oci::ub4 mode);
  oci::sword Execute(oci::SvcCtx* svc, oci::Stmt* stmt, oci::Error* err, oci::ub4 iters,
                     oci::ub4 rowoff, const void* snapIn, void* snapOut, oci::ub4 mode);
  oci::sword DefineByPos(oci::Stmt* stmt, oci::Define** define, oci::Error* err, oci::ub4 position,
                         void* value, oci::sb4 size, oci::ub2 type, void* indicator,
                         oci::ub2* length, oci::ub2* code, oci::ub4 mode);
  oci::sword Fetch(oci::Stmt* stmt, oci::Error* err, oci::ub4 rows, oci::ub2 orientation,
                   oci::sb4 offset, oci::ub4 mode);
  oci::sword Commit(oci::SvcCtx* svc, oci::Error* err, oci::ub4 flags);
  oci::sword AttrSet(void* target, oci::ub4 targetType, void* value, oci::ub4 size,
                     oci::ub4 attribute, oci::Error* err);
  oci::sword AttrGet(const void* target, oci::ub4 targetType, void* value, oci::ub4* size,
                     oci::ub4 attribute, oci::Error* err);
  oci::sword ErrorGet(void* handle, oci::ub4 record, oci::OraText* sqlstate, oci::sb4* code,
                      oci::OraText* buffer, oci::ub4 size, oci::ub4 type);
  oci::sword ServerAttach(oci::Server* server, oci::Error* err, const oci::OraText* link,
                          oci::sb4 linkLength, oci::ub4 mode);
  oci::sword ServerDetach(oci::Server* server, oci::Error* err, oci::ub4 mode);
  oci::sword SessionBegin(oci::SvcCtx* svc, oci::Error* err, oci::Session* session,
                          oci::ub4 credentials, oci::ub4 mode);
  oci::sword SessionEnd(oci::SvcCtx* svc, oci::Error* err, oci::Session* session, oci::ub4 mode);

  static FakeCurrentOci* Current();

 private:
  struct Handle {
    std::string name;
    oci::ub4 type = 0;
    int error = 0;      // an error handle's record; an env's creation failure
    bool live = false;  // a server attached, a session begun
  };
  struct Column {
    void* value = nullptr;
    oci::sb4 size = 0;
    oci::ub2 type = 0;
    oci::sb2* indicator = nullptr;
  };
  struct Statement {
    std::string sql;
    const std::vector<FakeRow>* rows = nullptr;
    std::size_t next = 0;
    bool executed = false;
    std::map<oci::ub4, Column> columns;
  };

  std::string Name(const void* handle) const;
  void* NewHandle(const std::string& prefix, oci::ub4 type);
  // The status the call returns when a test made it fail (0 otherwise),
  // with the error put on `err`.
  oci::sword Injected(const std::string& call, void* err);
  bool Known(const void* handle, oci::ub4 type) const;
  // What a call that did its work returns: OCI_SUCCESS, or
  // OCI_SUCCESS_WITH_INFO when Injected met a warning for it.
  oci::sword Done();

  CurrentCalls calls_{};
  char defineToken_ = 0;  // every define handle; they go with their statement
  std::map<const void*, Handle> handles_;
  std::vector<std::unique_ptr<char>> storage_;
  std::map<std::string, int> serials_;
  std::map<const void*, Statement> statements_;
  std::map<std::string, std::map<int, int>> failures_;
  std::map<std::string, std::map<int, int>> warnings_;
  bool warned_ = false;
  std::map<std::string, int> counts_;
  std::vector<std::pair<std::string, std::vector<FakeRow>>> rowRules_;
};

}  // namespace kestrin::test

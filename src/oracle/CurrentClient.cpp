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

oci::ub4 Length(std::string_view text) {
  return static_cast<oci::ub4>(text.size());
}

struct ConnectParts {
  std::string_view user;
  std::string_view password;
  std::string_view database;
};

// user[/password][@alias], as a client splits it: the alias after the last
// "@" (so an Easy Connect alias such as host:1521/service passes whole), the
// password after the first "/" before it.
ConnectParts SplitConnectString(std::string_view connect) {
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

void CurrentClient::Use(const CurrentCalls& calls) {
  calls_ = calls;
  environment_ = nullptr;
}

// Takes the error record the failed call left, or says in our own words what
// failed when there is none. Returns the error number, also set as the
// cursor's return code.
int CurrentClient::Failed(OracleSession& s, oci::sword status, const char* call) {
  CurrentSessionState& c = s.Current;
  oci::sb4 code = 0;
  c.lastErrorText[0] = '\0';
  if (c.error != nullptr &&
      calls_.errorGet(
          c.error, 1, nullptr, &code, reinterpret_cast<oci::OraText*>(c.lastErrorText.data()),
          static_cast<oci::ub4>(c.lastErrorText.size()), oci::kHtypeError) == oci::kSuccess &&
      code > 0 && code < kClientCallFailed) {
    c.lastErrorText.back() = '\0';
    c.lastErrorCode = code;
    SetCursorReturnCode(s.Cursor, static_cast<std::uint16_t>(code));
    return code;
  }
  std::array<char, 128> text{};
  TextWriter line(text.data(), text.size());
  line.Append("The Oracle client library's ");
  line.Append(call);
  line.AppendFormattedInteger(" failed with status %d and no Oracle error", status);
  line.AppendNul();
  return OwnFailure(s, kClientCallFailed, text.data());
}

int CurrentClient::OwnFailure(OracleSession& s, int code, const char* text) {
  CurrentSessionState& c = s.Current;
  c.lastErrorCode = code;
  SetText(c.lastErrorText, text);
  SetCursorReturnCode(s.Cursor, static_cast<std::uint16_t>(code));
  return code;
}

int CurrentClient::Logon(OracleSession& s, const char* connectString) {
  CurrentSessionState& c = s.Current;
  if (c.service != nullptr)
    Logoff(s);
  if (environment_ == nullptr) {
    oci::Env* environment = nullptr;
    const oci::sword status = calls_.envCreate(&environment, oci::kDefault, nullptr, nullptr,
                                               nullptr, nullptr, 0, nullptr);
    if (status != oci::kSuccess) {
      std::array<char, 512> reason{};
      oci::sb4 code = 0;
      TextWriter line(reason.data(), reason.size());
      line.AppendFormattedInteger(
          "The Oracle client library cannot make its environment "
          "(OCIEnvCreate status %d)",
          status);
      std::array<char, 400> why{};
      if (environment != nullptr &&
          calls_.errorGet(environment, 1, nullptr, &code,
                          reinterpret_cast<oci::OraText*>(why.data()),
                          static_cast<oci::ub4>(why.size()), oci::kHtypeEnv) == oci::kSuccess) {
        why.back() = '\0';
        std::string_view text = View(why);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
          text.remove_suffix(1);
        line.Append(": ");
        line.Append(text);
      }
      line.AppendNul();
      if (environment != nullptr)
        calls_.handleFree(environment, oci::kHtypeEnv);
      return OwnFailure(s, kClientLibraryUnavailable, reason.data());
    }
    environment_ = environment;
  }

  void* error = nullptr;
  if (calls_.handleAlloc(environment_, &error, oci::kHtypeError, 0, nullptr) != oci::kSuccess ||
      error == nullptr) {
    return OwnFailure(s, kClientCallFailed,
                      "The Oracle client library cannot allocate an error handle");
  }
  c.error = static_cast<oci::Error*>(error);

  const ConnectParts parts = SplitConnectString(connectString);
  oci::SvcCtx* service = nullptr;
  const oci::sword status = calls_.logon(
      environment_, c.error, &service, Raw(parts.user), Length(parts.user), Raw(parts.password),
      Length(parts.password), Raw(parts.database), Length(parts.database));
  if (status != oci::kSuccess && status != oci::kSuccessWithInfo) {
    const int code = Failed(s, status, "OCILogon");
    calls_.handleFree(c.error, oci::kHtypeError);
    c.error = nullptr;
    return code;
  }
  c.service = service;
  return 0;
}

int CurrentClient::OpenCursor(OracleSession& s) {
  if (s.Current.service == nullptr)
    return OwnFailure(s, kClientCallFailed, "The Oracle session is not logged on");
  SetCursorReturnCode(s.Cursor, 0);
  return 0;
}

int CurrentClient::Parse(OracleSession& s, const char* sql) {
  CurrentSessionState& c = s.Current;
  CloseCursor(s);
  if (c.service == nullptr)
    return OwnFailure(s, kClientCallFailed, "The Oracle session is not logged on");
  const std::string_view text(sql);
  oci::Stmt* statement = nullptr;
  const oci::sword status =
      calls_.stmtPrepare2(c.service, &statement, c.error, Raw(text), Length(text), nullptr, 0,
                          oci::kNativeSyntax, oci::kDefault);
  if (status != oci::kSuccess && status != oci::kSuccessWithInfo)
    return Failed(s, status, "OCIStmtPrepare2");
  c.statement = statement;
  SetCursorReturnCode(s.Cursor, 0);
  return 0;
}

int CurrentClient::Execute(OracleSession& s) {
  CurrentSessionState& c = s.Current;
  if (c.statement == nullptr)
    return OwnFailure(s, kClientCallFailed, "No statement is prepared");
  oci::ub2 type = 0;
  oci::sword status =
      calls_.attrGet(c.statement, oci::kHtypeStmt, &type, nullptr, oci::kAttrStmtType, c.error);
  if (status != oci::kSuccess)
    return Failed(s, status, "OCIAttrGet");
  c.query = type == oci::kStmtSelect;
  if (c.query) {
    oci::ub4 rows = kPrefetchRows;
    status = calls_.attrSet(c.statement, oci::kHtypeStmt, &rows, sizeof rows,
                            oci::kAttrPrefetchRows, c.error);
    if (status != oci::kSuccess)
      return Failed(s, status, "OCIAttrSet");
  }
  status = calls_.stmtExecute(c.service, c.statement, c.error, c.query ? 0 : 1, 0, nullptr, nullptr,
                              oci::kDefault);
  if (status != oci::kSuccess && status != oci::kSuccessWithInfo && status != oci::kNoData)
    return Failed(s, status, "OCIStmtExecute");
  SetCursorReturnCode(s.Cursor, 0);
  return 0;
}

int CurrentClient::Define(OracleSession& s, int position, void* buffer, int length, int type) {
  CurrentSessionState& c = s.Current;
  if (c.statement == nullptr)
    return OwnFailure(s, kClientCallFailed, "No statement is prepared");
  if (position < 1 || position > kMaxDefinedColumns || buffer == nullptr || length <= 0 ||
      (type != kExtTypeString && type != kExtTypeInteger)) {
    return OwnFailure(s, kClientCallFailed, "A column is defined out of bounds");
  }
  CurrentSessionState::Column& column = c.columns[static_cast<std::size_t>(position)];
  column = CurrentSessionState::Column{};
  const oci::sword status =
      calls_.defineByPos(c.statement, &column.define, c.error, static_cast<oci::ub4>(position),
                         buffer, length, static_cast<oci::ub2>(type), &column.indicator,
                         &column.returnLength, &column.returnCode, oci::kDefault);
  if (status != oci::kSuccess)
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
    SetCursorReturnCode(s.Cursor, 1403);
    return kFetchNoMore;
  }
  // With info: a value was cut to its buffer, which holds what fits.
  if (status != oci::kSuccess && status != oci::kSuccessWithInfo)
    return Failed(s, status, "OCIStmtFetch2");
  for (const CurrentSessionState::Column& column : c.columns) {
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
  const oci::sword status = calls_.transCommit(c.service, c.error, oci::kDefault);
  if (status != oci::kSuccess && status != oci::kSuccessWithInfo)
    return Failed(s, status, "OCITransCommit");
  return 0;
}

void CurrentClient::CloseCursor(OracleSession& s) {
  CurrentSessionState& c = s.Current;
  if (c.statement != nullptr)
    calls_.stmtRelease(c.statement, c.error, nullptr, 0, oci::kDefault);
  c.statement = nullptr;
  c.query = false;
  c.columns = {};
}

void CurrentClient::Logoff(OracleSession& s) {
  CurrentSessionState& c = s.Current;
  CloseCursor(s);
  if (c.service != nullptr)
    calls_.logoff(c.service, c.error);
  if (c.error != nullptr)
    calls_.handleFree(c.error, oci::kHtypeError);
  c.service = nullptr;
  c.error = nullptr;
}

int CurrentClient::ErrorText(OracleSession& s, int code, char* buffer, int size) {
  const CurrentSessionState& c = s.Current;
  if (size <= 0 || code == 0 || code != c.lastErrorCode || c.lastErrorText[0] == '\0')
    return 0;
  CopyText(buffer, static_cast<std::size_t>(size), View(c.lastErrorText));
  return 1;
}

void CurrentClient::Release() {
  if (environment_ != nullptr)
    calls_.handleFree(environment_, oci::kHtypeEnv);
  environment_ = nullptr;
}

}  // namespace kestrin

// Drives the simulator through its current call set the way a client does:
// an environment, an error handle and a logon, statements prepared,
// executed, defined and fetched, errors read with OCIErrorGet.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OracleSim.h"

namespace kestrin::sim::testing {

inline const CurrentCalls& Oci8() {
  return SimCurrentCalls();
}

inline const oci::OraText* Raw(std::string_view text) {
  return reinterpret_cast<const oci::OraText*>(text.data());
}

inline oci::ub4 Length(std::string_view text) {
  return static_cast<oci::ub4>(text.size());
}

// The error number and text OCIErrorGet gives for a handle's record 1
// (code 0 and no text when it has none).
struct OracleError {
  int code = 0;
  std::string text;
};

inline OracleError ErrorOn(void* handle, oci::ub4 type = oci::kHtypeError) {
  OracleError error;
  oci::sb4 code = 0;
  oci::OraText buffer[512] = {};
  if (Oci8().errorGet(handle, 1, nullptr, &code, buffer, sizeof buffer, type) == oci::kSuccess) {
    error.code = code;
    error.text = reinterpret_cast<const char*>(buffer);
  }
  return error;
}

struct CurrentFetched {
  oci::sword status = oci::kSuccess;  // the first failing call's status
  int code = 0;                       // and its Oracle error
  std::vector<std::vector<std::string>> rows;
};

class CurrentSession {
 public:
  explicit CurrentSession(std::string_view user = "scott", std::string_view password = "tiger",
                          std::string_view database = "") {
    Oci8().envCreate(&env, oci::kDefault, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    void* error = nullptr;
    Oci8().handleAlloc(env, &error, oci::kHtypeError, 0, nullptr);
    err = static_cast<oci::Error*>(error);
    logon = Oci8().logon(env, err, &svc, Raw(user), Length(user), Raw(password), Length(password),
                         Raw(database), Length(database));
  }
  ~CurrentSession() {
    if (logon == oci::kSuccess) {
      Oci8().logoff(svc, err);
    }
    Oci8().handleFree(err, oci::kHtypeError);
    Oci8().handleFree(env, oci::kHtypeEnv);
  }
  CurrentSession(const CurrentSession&) = delete;
  CurrentSession& operator=(const CurrentSession&) = delete;

  // A statement prepared with the text; null when the prepare failed.
  oci::Stmt* Prepare(std::string_view sql) {
    oci::Stmt* stmt = nullptr;
    const oci::sword status = Oci8().stmtPrepare2(svc, &stmt, err, Raw(sql), Length(sql), nullptr,
                                                  0, oci::kNativeSyntax, oci::kDefault);
    EXPECT_EQ(status, oci::kSuccess) << sql;
    return stmt;
  }

  oci::sword SetPrefetch(oci::Stmt* stmt, oci::ub4 rows) {
    return Oci8().attrSet(stmt, oci::kHtypeStmt, &rows, sizeof rows, oci::kAttrPrefetchRows, err);
  }

  oci::sword Execute(oci::Stmt* stmt, oci::ub4 iters, oci::ub4 mode = oci::kDefault) {
    return Oci8().stmtExecute(svc, stmt, err, iters, 0, nullptr, nullptr, mode);
  }

  oci::sword DefineString(oci::Stmt* stmt, oci::ub4 position, char* buffer, oci::sb4 size,
                          oci::sb2* indicator = nullptr, oci::ub2* length = nullptr,
                          oci::ub2* code = nullptr) {
    oci::Define* define = nullptr;
    return Oci8().defineByPos(stmt, &define, err, position, buffer, size, oci::kSqltStr, indicator,
                              length, code, oci::kDefault);
  }

  oci::sword Fetch(oci::Stmt* stmt, oci::ub4 rows = 1) {
    return Oci8().stmtFetch2(stmt, err, rows, oci::kFetchNext, 0, oci::kDefault);
  }

  oci::sword Release(oci::Stmt* stmt) {
    return Oci8().stmtRelease(stmt, err, nullptr, 0, oci::kDefault);
  }

  // Runs a query as a client of the current calls does: prepare, prefetch
  // (when given), execute with no iterations, `columns` string defines with
  // indicators (NULL as ""), fetch to the end, release.
  CurrentFetched Query(std::string_view sql, int columns,
                       std::optional<oci::ub4> prefetch = std::nullopt) {
    CurrentFetched out;
    oci::Stmt* stmt = Prepare(sql);
    auto failed = [&](oci::sword status) {
      if (status == oci::kSuccess) {
        return false;
      }
      out.status = status;
      out.code = ErrorOn(err).code;
      return true;
    };
    constexpr oci::sb4 kWidth = 512;
    std::vector<std::vector<char>> buffers(static_cast<std::size_t>(columns),
                                           std::vector<char>(kWidth));
    std::vector<oci::sb2> indicators(static_cast<std::size_t>(columns));
    if (stmt == nullptr || (prefetch && failed(SetPrefetch(stmt, *prefetch))) ||
        failed(Execute(stmt, 0))) {
      Release(stmt);
      return out;
    }
    for (int i = 0; i < columns; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (failed(DefineString(stmt, static_cast<oci::ub4>(i + 1), buffers[at].data(), kWidth,
                              &indicators[at]))) {
        Release(stmt);
        return out;
      }
    }
    for (;;) {
      const oci::sword status = Fetch(stmt);
      if (status == oci::kNoData) {
        break;
      }
      if (failed(status)) {
        break;
      }
      std::vector<std::string> row;
      for (int i = 0; i < columns; ++i) {
        const auto at = static_cast<std::size_t>(i);
        row.emplace_back(indicators[at] == -1 ? "" : buffers[at].data());
      }
      out.rows.push_back(std::move(row));
    }
    Release(stmt);
    return out;
  }

  oci::Env* env = nullptr;
  oci::Error* err = nullptr;
  oci::SvcCtx* svc = nullptr;
  oci::sword logon = oci::kError;
};

}  // namespace kestrin::sim::testing

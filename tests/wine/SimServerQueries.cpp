/*
 * Reads the simulated server's call log and runs row-counting queries through whichever client
 * library the process already holds. The log readers read the file whole, starting at a byte
 * offset taken earlier from SimLogSize, and split each line into its tab-separated fields.
 * StartSimLog records the path that the pathless overloads use and points the server at it, so it
 * has to run first. Each row counter looks up its calls in the loaded library, logs on, opens or
 * prepares one statement, and fetches row by row. It then releases what it obtained in reverse
 * order.
 */
#include "SimServerQueries.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "HostFiles.h"

namespace kestrin::wine {

namespace {

// The version-7 calls the host itself uses, by the ordinals the module binds.
using OlogProc = int(__cdecl*)(void*, void*, const char*, int, const char*, int, const char*, int,
                               unsigned);
using OopenProc = int(__cdecl*)(void*, void*, const char*, int, int, const char*, int);
using OparseProc = int(__cdecl*)(void*, const char*, int, int, unsigned);
using OexecProc = int(__cdecl*)(void*);
using OdefinProc = int(__cdecl*)(void*, int, void*, int, int, int, short*, const char*, int, int,
                                 unsigned short*, unsigned short*);
using OfetchProc = int(__cdecl*)(void*);
using OcloseProc = int(__cdecl*)(void*);
using OlogofProc = int(__cdecl*)(void*);

// The current calls the host queries the server with, as the client library
// exports them (the platform's C convention).
namespace oci {
using ub2 = unsigned short;
using ub4 = unsigned int;
using sb4 = int;
using sword = int;
using OraText = unsigned char;
// These are status and mode values passed to and compared against the library's calls. A fetch
// counts a row on both kSuccess and kSuccessWithInfo and ends cleanly only on kNoData.
constexpr sword kSuccess = 0;
constexpr sword kSuccessWithInfo = 1;
constexpr sword kNoData = 100;
constexpr ub4 kDefault = 0;
constexpr ub4 kNativeSyntax = 1;
constexpr ub2 kFetchNext = 2;
constexpr ub4 kHtypeEnv = 1;
constexpr ub4 kHtypeError = 2;
constexpr ub2 kSqltStr = 5;

// Every pointer starts null and is filled by Bind. CountRowsCurrent calls none of them until Bind
// has found all ten.
struct Calls {
  sword(__cdecl* envCreate)(void** env, ub4 mode, void* context, void* malloc, void* realloc,
                            void* free, std::size_t extra, void** user) = nullptr;
  sword(__cdecl* handleAlloc)(const void* parent, void** handle, ub4 type, std::size_t extra,
                              void** user) = nullptr;
  sword(__cdecl* handleFree)(void* handle, ub4 type) = nullptr;
  sword(__cdecl* logon)(void* env, void* error, void** service, const OraText* user, ub4 userLength,
                        const OraText* password, ub4 passwordLength, const OraText* database,
                        ub4 databaseLength) = nullptr;
  sword(__cdecl* logoff)(void* service, void* error) = nullptr;
  sword(__cdecl* stmtPrepare2)(void* service, void** statement, void* error, const OraText* text,
                               ub4 textLength, const OraText* key, ub4 keyLength, ub4 language,
                               ub4 mode) = nullptr;
  sword(__cdecl* stmtRelease)(void* statement, void* error, const OraText* key, ub4 keyLength,
                              ub4 mode) = nullptr;
  sword(__cdecl* stmtExecute)(void* service, void* statement, void* error, ub4 iterations,
                              ub4 rowOffset, const void* snapIn, void* snapOut, ub4 mode) = nullptr;
  sword(__cdecl* defineByPos)(void* statement, void** define, void* error, ub4 position,
                              void* value, sb4 valueSize, ub2 type, void* indicator,
                              ub2* returnLength, ub2* returnCode, ub4 mode) = nullptr;
  sword(__cdecl* stmtFetch2)(void* statement, void* error, ub4 rows, ub2 orientation, sb4 offset,
                             ub4 mode) = nullptr;
};

// Binds every call of `c` by name in `library`; the name of the first one
// missing, or null.
const char* Bind(HMODULE library, Calls& c) {
  // Casts the untyped export to the member's own pointer type, taken from decltype so one lambda
  // serves every signature. The cast passes through void* between the two function pointer types.
  const auto bind = [library](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
        reinterpret_cast<void*>(GetProcAddress(library, name)));
    return entry != nullptr;
  };
  // The calls are bound in this order, stopping at the first miss. The name returned is therefore
  // the earliest missing one, and later members are left unset.
  if (!bind(c.envCreate, "OCIEnvCreate"))
    return "OCIEnvCreate";
  if (!bind(c.handleAlloc, "OCIHandleAlloc"))
    return "OCIHandleAlloc";
  if (!bind(c.handleFree, "OCIHandleFree"))
    return "OCIHandleFree";
  if (!bind(c.logon, "OCILogon"))
    return "OCILogon";
  if (!bind(c.logoff, "OCILogoff"))
    return "OCILogoff";
  if (!bind(c.stmtPrepare2, "OCIStmtPrepare2"))
    return "OCIStmtPrepare2";
  if (!bind(c.stmtRelease, "OCIStmtRelease"))
    return "OCIStmtRelease";
  if (!bind(c.stmtExecute, "OCIStmtExecute"))
    return "OCIStmtExecute";
  if (!bind(c.defineByPos, "OCIDefineByPos"))
    return "OCIDefineByPos";
  if (!bind(c.stmtFetch2, "OCIStmtFetch2"))
    return "OCIStmtFetch2";
  return nullptr;
}
}  // namespace oci

}  // namespace

// The calls logged since `from` (a byte offset into the log): one
// "name<TAB>detail<TAB>result" a line.
SimLog SimCallsSince(const std::string& path, std::size_t from) {
  SimLog out;
  std::string content;
  // An unreadable log or an offset past its end gives an empty result rather than an error.
  if (!ReadWholeFile(path, content) || from > content.size())
    return out;
  std::size_t start = from;
  // A last line without a newline is still read, while a trailing newline ends the loop without
  // adding an empty entry.
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos)
      end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    // A line ending in \r\n loses the \r, so its last field compares equal to plain text.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<std::string> fields;
    std::size_t f = 0;
    // Splits at every tab and keeps empty fields. "a\t\t0" gives "a", "", "0", and an empty line
    // gives one empty field.
    while (true) {
      const std::size_t tab = line.find('\t', f);
      fields.push_back(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
      if (tab == std::string::npos)
        break;
      f = tab + 1;
    }
    out.push_back(fields);
  }
  return out;
}

std::size_t SimLogSize(const std::string& path) {
  std::string content;
  return ReadWholeFile(path, content) ? content.size() : 0;
}

namespace {
// Empty until StartSimLog sets it.
std::string g_simLog;  // the log the server of this process writes
}  // namespace

void StartSimLog(const std::string& path) {
  g_simLog = path;
  // Any log from an earlier run is removed. The result of DeleteFileA is not checked, so a missing
  // file does no harm.
  DeleteFileA(g_simLog.c_str());
  const std::string logSetting = "KESTRIN_SIM_LOG=" + g_simLog;
  // _putenv writes into the C runtime's environment, replacing any earlier KESTRIN_SIM_LOG value.
  _putenv(logSetting.c_str());
}

SimLog SimCallsSince(std::size_t from) {
  return SimCallsSince(g_simLog, from);
}

std::size_t SimLogSize() {
  return SimLogSize(g_simLog);
}

const std::vector<std::string>* FindSimCall(const SimLog& log, const std::string& name,
                                            const std::string& detail) {
  for (const auto& fields : log) {
    // Only lines of exactly three fields match, so a line with a stray tab or a missing result is
    // never found. The returned pointer points into `log` and is valid only while `log` lives.
    if (fields.size() == 3 && fields[0] == name && fields[1] == detail)
      return &fields;
  }
  return nullptr;
}

int CountSimCalls(const SimLog& log, const std::string& name) {
  int n = 0;
  for (const auto& fields : log) {
    // Unlike FindSimCall, any line whose first field is `name` counts, whatever its number of
    // fields.
    if (!fields.empty() && fields[0] == name)
      ++n;
  }
  return n;
}

// Counts the rows of `sql` (one text column) as `connect` over the
// version-7 calls of the loaded OCIW32.dll. Returns -1 with `why` set when
// the query could not be run.
int CountRowsV7(const char* connect, const char* sql, std::string& why) {
  // GetModuleHandleA only finds a library that is already loaded; it neither loads it nor adds a
  // reference. The query therefore reaches the same server the module talks to.
  HMODULE oci = GetModuleHandleA("OCIW32.dll");
  if (oci == nullptr) {
    why = "OCIW32.dll is not loaded";
    return -1;
  }
  auto entry = [&](int ordinal) {
    // MAKEINTRESOURCEA turns the ordinal into the form GetProcAddress treats as an ordinal rather
    // than a name.
    return reinterpret_cast<void*>(GetProcAddress(oci, MAKEINTRESOURCEA(ordinal)));
  };
  auto olog = reinterpret_cast<OlogProc>(entry(21));
  auto oopen = reinterpret_cast<OopenProc>(entry(26));
  auto oparse = reinterpret_cast<OparseProc>(entry(28));
  auto oexec = reinterpret_cast<OexecProc>(entry(15));
  auto odefin = reinterpret_cast<OdefinProc>(entry(10));
  auto ofetch = reinterpret_cast<OfetchProc>(entry(19));
  auto oclose = reinterpret_cast<OcloseProc>(entry(6));
  auto ologof = reinterpret_cast<OlogofProc>(entry(22));
  // All eight calls must exist before any is called, so a missing call can never strand an open
  // logon partway through.
  if (!olog || !oopen || !oparse || !oexec || !odefin || !ofetch || !oclose || !ologof) {
    why = "OCIW32.dll lacks a call";
    return -1;
  }
  alignas(8) static unsigned char lda[64];
  alignas(8) static unsigned char hda[512];
  alignas(8) static unsigned char cda[64];
  // The logon and cursor areas are static and outlive the call. They are cleared before each use
  // so they do not carry the previous query's state.
  std::memset(lda, 0, sizeof lda);
  std::memset(cda, 0, sizeof cda);
  // A failed logon returns at once, so no cursor is opened and ologof is not called.
  if (int rc = olog(lda, hda, connect, -1, nullptr, -1, nullptr, -1, 0); rc != 0) {
    why = "logon failed with " + std::to_string(rc);
    return -1;
  }
  // rows stays -1 on every failure path. It becomes a count only once the query has been parsed,
  // executed and its column defined.
  int rows = -1;
  char value[512] = {};
  if (oopen(cda, lda, nullptr, -1, -1, nullptr, -1) != 0) {
    why = "cursor open failed";
  } else {
    if (oparse(cda, sql, -1, 1, 1) != 0 || oexec(cda) != 0 ||
        odefin(cda, 1, value, sizeof value, 5, -1, nullptr, nullptr, -1, -1, nullptr, nullptr) !=
            0) {
      // The error number is read from cursor bytes 12 and 13, low byte first. For example, bytes
      // 0x90 and 0x03 make 912.
      why = "query failed with ORA-" + std::to_string(cda[12] | (cda[13] << 8));
    } else {
      rows = 0;
      while (true) {
        // A return of 0 counts a row, and 2 fetches again without counting. Any other return ends
        // the loop; it is a failure only when it is not 4 and the cursor holds a nonzero error
        // number.
        const int rc = ofetch(cda);
        if (rc == 0) {
          ++rows;
        } else if (rc != 2) {
          if (rc != 4 && (cda[12] | (cda[13] << 8)) != 0) {
            why = "fetch failed with ORA-" + std::to_string(cda[12] | (cda[13] << 8));
            rows = -1;
          }
          break;
        }
      }
    }
    // The cursor is closed only when it was opened, while ologof runs after every successful
    // logon.
    oclose(cda);
  }
  ologof(lda);
  return rows;
}

// Counts the rows of `sql` (one text column) as `user` over the current
// calls of the loaded oci.dll. Returns -1 with `why` set when the query
// could not be run.
int CountRowsCurrent(const std::string& user, const std::string& password, const char* sql,
                     std::string& why) {
  // As with the version-7 counter, only an already loaded oci.dll is used.
  HMODULE library = GetModuleHandleA("oci.dll");
  if (library == nullptr) {
    why = "oci.dll is not loaded";
    return -1;
  }
  oci::Calls c;
  if (const char* missing = oci::Bind(library, c)) {
    why = std::string("oci.dll lacks ") + missing;
    return -1;
  }
  void* env = nullptr;
  void* err = nullptr;
  // The error handle is allocated only if the environment was created. On failure the environment
  // is freed when it exists.
  if (c.envCreate(&env, oci::kDefault, nullptr, nullptr, nullptr, nullptr, 0, nullptr) !=
          oci::kSuccess ||
      c.handleAlloc(env, &err, oci::kHtypeError, 0, nullptr) != oci::kSuccess) {
    why = "no environment or error handle";
    if (env != nullptr)
      c.handleFree(env, oci::kHtypeEnv);
    return -1;
  }
  const auto text = [](const std::string& t) {
    // Hands over the string's bytes. A length is always passed alongside, so no terminator is
    // relied on.
    return reinterpret_cast<const oci::OraText*>(t.data());
  };
  int rows = -1;
  void* service = nullptr;
  void* statement = nullptr;
  void* column = nullptr;
  char value[512] = {};
  std::int16_t indicator = 0;
  // Copied into a string so that its length can be passed with it.
  const std::string query = sql;
  oci::sword status = c.logon(env, err, &service, text(user), static_cast<oci::ub4>(user.size()),
                              text(password), static_cast<oci::ub4>(password.size()), text(""), 0);
  if (status != oci::kSuccess) {
    why = "logon failed with status " + std::to_string(status);
  } else {
    // Prepare, execute and define each run only while the previous step succeeded. Any of them
    // failing gives one query-failed reason carrying that status.
    status =
        c.stmtPrepare2(service, &statement, err, text(query), static_cast<oci::ub4>(query.size()),
                       nullptr, 0, oci::kNativeSyntax, oci::kDefault);
    if (status == oci::kSuccess)
      status = c.stmtExecute(service, statement, err, 0, 0, nullptr, nullptr, oci::kDefault);
    if (status == oci::kSuccess)
      status = c.defineByPos(statement, &column, err, 1, value, sizeof value, oci::kSqltStr,
                             &indicator, nullptr, nullptr, oci::kDefault);
    if (status != oci::kSuccess) {
      why = "query failed with status " + std::to_string(status);
    } else {
      rows = 0;
      // Fetches one row at a time in the next direction, and each success counts a row.
      while ((status = c.stmtFetch2(statement, err, 1, oci::kFetchNext, 0, oci::kDefault)) ==
                 oci::kSuccess ||
             status == oci::kSuccessWithInfo)
        ++rows;
      // Only kNoData ends the loop cleanly; any other status discards the count.
      if (status != oci::kNoData) {
        why = "fetch failed with status " + std::to_string(status);
        rows = -1;
      }
    }
    // The statement is released only when prepare produced one, and logoff follows every
    // successful logon.
    if (statement != nullptr)
      c.stmtRelease(statement, err, nullptr, 0, oci::kDefault);
    c.logoff(service, err);
  }
  // Once the environment exists, it is freed on every path.
  c.handleFree(env, oci::kHtypeEnv);
  return rows;
}

}  // namespace kestrin::wine

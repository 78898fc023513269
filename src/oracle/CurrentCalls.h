// The current call set of the Oracle Call Interface (OCI 8 and later), as
// oci.dll and libclntsh export it by name: the calls the module's ten
// operations are carried over when a client has no version-7 calls, their
// types, the constants they take, and the table of function pointers bound
// from the library (or given by the simulated server and by tests).
//
// Every call returns a status: kOciSuccess, kOciSuccessWithInfo, kOciNoData,
// kOciError (the error handle then holds the Oracle error), or another
// negative value. Handles are opaque pointers.
//
// kSuccessWithInfo means the call did its work and left a warning on the
// error handle (a password about to expire, a value cut to its buffer): a
// success. After kInvalidHandle the error handle holds nothing of the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "oracle/OciCalls.h"  // KESTRIN_OCI_CALL

namespace kestrin {

namespace oci {

using ub1 = std::uint8_t;
using ub2 = std::uint16_t;
using sb2 = std::int16_t;
using ub4 = std::uint32_t;
using sb4 = std::int32_t;
using sword = std::int32_t;
using OraText = unsigned char;

// Opaque handles.
struct Env;
struct Error;
struct SvcCtx;
struct Stmt;
struct Define;
struct Server;
struct Session;

// Statuses.
inline constexpr sword kSuccess = 0;
inline constexpr sword kSuccessWithInfo = 1;
inline constexpr sword kNeedData = 99;
inline constexpr sword kNoData = 100;
inline constexpr sword kError = -1;
inline constexpr sword kInvalidHandle = -2;

// Modes and options.
inline constexpr ub4 kDefault = 0;
inline constexpr ub4 kThreaded = 0x1;
inline constexpr ub4 kNativeSyntax = 1;  // OCI_NTV_SYNTAX
inline constexpr ub2 kFetchNext = 0x02;
inline constexpr ub4 kDescribeOnly = 0x10;
inline constexpr ub4 kCommitOnSuccess = 0x20;

// Handle types.
inline constexpr ub4 kHtypeEnv = 1;
inline constexpr ub4 kHtypeError = 2;
inline constexpr ub4 kHtypeSvcCtx = 3;
inline constexpr ub4 kHtypeStmt = 4;
inline constexpr ub4 kHtypeDefine = 6;
inline constexpr ub4 kHtypeServer = 8;
inline constexpr ub4 kHtypeSession = 9;

// Kinds of credentials for OCISessionBegin.
inline constexpr ub4 kCredRdbms = 1;  // the session's user name and password attributes
inline constexpr ub4 kCredExt = 2;    // the operating system's or the wallet's

// Attributes.
inline constexpr ub4 kAttrServer = 6;   // on a service context: its server handle
inline constexpr ub4 kAttrSession = 7;  // on a service context: its session handle
inline constexpr ub4 kAttrRowCount = 9;
inline constexpr ub4 kAttrPrefetchRows = 11;       // ub4
inline constexpr ub4 kAttrPrefetchMemory = 13;     // ub4
inline constexpr ub4 kAttrUsername = 22;           // on a session: text
inline constexpr ub4 kAttrPassword = 23;           // on a session: text
inline constexpr ub4 kAttrStmtType = 24;           // ub2
inline constexpr ub4 kAttrParseErrorOffset = 129;  // ub2

// Statement types, as OCI_ATTR_STMT_TYPE gives them.
inline constexpr ub2 kStmtSelect = 1;
inline constexpr ub2 kStmtUpdate = 2;
inline constexpr ub2 kStmtDelete = 3;
inline constexpr ub2 kStmtInsert = 4;
inline constexpr ub2 kStmtCreate = 5;
inline constexpr ub2 kStmtDrop = 6;
inline constexpr ub2 kStmtAlter = 7;
inline constexpr ub2 kStmtBegin = 8;
inline constexpr ub2 kStmtDeclare = 9;
inline constexpr ub2 kStmtCall = 10;
inline constexpr ub2 kStmtExplain = 15;
inline constexpr ub2 kStmtMerge = 16;
inline constexpr ub2 kStmtRollback = 17;
inline constexpr ub2 kStmtCommit = 21;

// Character set ids for OCIEnvNlsCreate: 0 takes NLS_LANG's, AL32UTF8 is
// Oracle's UTF-8.
inline constexpr ub2 kCharsetFromNlsLang = 0;
inline constexpr ub2 kCharsetAl32Utf8 = 873;

// External types (the same numbers as the version-7 calls').
inline constexpr ub2 kSqltInt = 3;
inline constexpr ub2 kSqltStr = 5;

extern "C" {
using MallocFn = void*(KESTRIN_OCI_CALL*)(void* ctx, std::size_t size);
using ReallocFn = void*(KESTRIN_OCI_CALL*)(void* ctx, void* memory, std::size_t size);
using FreeFn = void(KESTRIN_OCI_CALL*)(void* ctx, void* memory);

using EnvCreateFn = sword(KESTRIN_OCI_CALL*)(Env** envp, ub4 mode, void* ctxp, MallocFn malocfp,
                                             ReallocFn ralocfp, FreeFn mfreefp,
                                             std::size_t xtramemSize, void** usrmempp);
// OCIEnvCreate with the client's character set and national character set
// given rather than taken from NLS_LANG (Oracle 9i and later).
using EnvNlsCreateFn = sword(KESTRIN_OCI_CALL*)(Env** envp, ub4 mode, void* ctxp, MallocFn malocfp,
                                                ReallocFn ralocfp, FreeFn mfreefp,
                                                std::size_t xtramemSize, void** usrmempp,
                                                ub2 charset, ub2 ncharset);
using HandleAllocFn = sword(KESTRIN_OCI_CALL*)(const void* parent, void** handle, ub4 type,
                                               std::size_t xtramemSize, void** usrmempp);
using HandleFreeFn = sword(KESTRIN_OCI_CALL*)(void* handle, ub4 type);
using LogonFn = sword(KESTRIN_OCI_CALL*)(Env* env, Error* err, SvcCtx** svc,
                                         const OraText* username, ub4 usernameLength,
                                         const OraText* password, ub4 passwordLength,
                                         const OraText* dbname, ub4 dbnameLength);
using LogoffFn = sword(KESTRIN_OCI_CALL*)(SvcCtx* svc, Error* err);
using StmtPrepare2Fn = sword(KESTRIN_OCI_CALL*)(SvcCtx* svc, Stmt** stmt, Error* err,
                                                const OraText* text, ub4 textLength,
                                                const OraText* key, ub4 keyLength, ub4 language,
                                                ub4 mode);
using StmtReleaseFn = sword(KESTRIN_OCI_CALL*)(Stmt* stmt, Error* err, const OraText* key,
                                               ub4 keyLength, ub4 mode);
using StmtExecuteFn = sword(KESTRIN_OCI_CALL*)(SvcCtx* svc, Stmt* stmt, Error* err, ub4 iters,
                                               ub4 rowoff, const void* snapIn, void* snapOut,
                                               ub4 mode);
using DefineByPosFn = sword(KESTRIN_OCI_CALL*)(Stmt* stmt, Define** defn, Error* err, ub4 position,
                                               void* value, sb4 valueSize, ub2 dty, void* indicator,
                                               ub2* returnLength, ub2* returnCode, ub4 mode);
using StmtFetch2Fn = sword(KESTRIN_OCI_CALL*)(Stmt* stmt, Error* err, ub4 rows, ub2 orientation,
                                              sb4 fetchOffset, ub4 mode);
using TransCommitFn = sword(KESTRIN_OCI_CALL*)(SvcCtx* svc, Error* err, ub4 flags);
using AttrSetFn = sword(KESTRIN_OCI_CALL*)(void* target, ub4 targetType, void* attribute, ub4 size,
                                           ub4 attributeType, Error* err);
using AttrGetFn = sword(KESTRIN_OCI_CALL*)(const void* target, ub4 targetType, void* attribute,
                                           ub4* size, ub4 attributeType, Error* err);
using ErrorGetFn = sword(KESTRIN_OCI_CALL*)(void* handle, ub4 recordNumber, OraText* sqlstate,
                                            sb4* errorCode, OraText* buffer, ub4 bufferSize,
                                            ub4 type);
using ServerAttachFn = sword(KESTRIN_OCI_CALL*)(Server* server, Error* err, const OraText* dblink,
                                                sb4 dblinkLength, ub4 mode);
using ServerDetachFn = sword(KESTRIN_OCI_CALL*)(Server* server, Error* err, ub4 mode);
using SessionBeginFn = sword(KESTRIN_OCI_CALL*)(SvcCtx* svc, Error* err, Session* session,
                                                ub4 credentials, ub4 mode);
using SessionEndFn = sword(KESTRIN_OCI_CALL*)(SvcCtx* svc, Error* err, Session* session, ub4 mode);
}

// True for the statuses of a call that did its work.
inline bool Succeeded(sword status) {
  return status == kSuccess || status == kSuccessWithInfo;
}

}  // namespace oci

// The table of the current calls. A table is complete when every entry is set.
struct CurrentCalls {
  oci::EnvCreateFn envCreate = nullptr;
  oci::HandleAllocFn handleAlloc = nullptr;
  oci::HandleFreeFn handleFree = nullptr;
  oci::LogonFn logon = nullptr;
  oci::LogoffFn logoff = nullptr;
  oci::StmtPrepare2Fn stmtPrepare2 = nullptr;
  oci::StmtReleaseFn stmtRelease = nullptr;
  oci::StmtExecuteFn stmtExecute = nullptr;
  oci::DefineByPosFn defineByPos = nullptr;
  oci::StmtFetch2Fn stmtFetch2 = nullptr;
  oci::TransCommitFn transCommit = nullptr;
  oci::AttrSetFn attrSet = nullptr;
  oci::AttrGetFn attrGet = nullptr;
  oci::ErrorGetFn errorGet = nullptr;
  // The steps of a logon with external credentials, and of its log off.
  oci::ServerAttachFn serverAttach = nullptr;
  oci::ServerDetachFn serverDetach = nullptr;
  oci::SessionBeginFn sessionBegin = nullptr;
  oci::SessionEndFn sessionEnd = nullptr;
  // Not among the calls a complete table needs: only TextMode::Utf8 uses
  // it, and a client may lack it: looked up by kCurrentNlsCallName only when
  // that mode needs it.
  oci::EnvNlsCreateFn envNlsCreate = nullptr;
};

// The names the calls are exported under, in table order.
inline constexpr const char* kCurrentCallNames[] = {
    "OCIEnvCreate",    "OCIHandleAlloc",  "OCIHandleFree",  "OCILogon",       "OCILogoff",
    "OCIStmtPrepare2", "OCIStmtRelease",  "OCIStmtExecute", "OCIDefineByPos", "OCIStmtFetch2",
    "OCITransCommit",  "OCIAttrSet",      "OCIAttrGet",     "OCIErrorGet",    "OCIServerAttach",
    "OCIServerDetach", "OCISessionBegin", "OCISessionEnd",
};

inline constexpr std::size_t kCurrentCallCount = std::size(kCurrentCallNames);
inline constexpr const char* kCurrentNlsCallName = "OCIEnvNlsCreate";
static_assert(sizeof(CurrentCalls) == (kCurrentCallCount + 1) * sizeof(void (*)()),
              "every call of the table has its name");

inline bool IsComplete(const CurrentCalls& c) {
  return c.envCreate && c.handleAlloc && c.handleFree && c.logon && c.logoff && c.stmtPrepare2 &&
         c.stmtRelease && c.stmtExecute && c.defineByPos && c.stmtFetch2 && c.transCommit &&
         c.attrSet && c.attrGet && c.errorGet && c.serverAttach && c.serverDetach &&
         c.sessionBegin && c.sessionEnd;
}

// Fills `calls` from the addresses a loader found, in the order of
// kCurrentCallNames.
inline void AssignCurrentCalls(CurrentCalls& calls, void* const (&entries)[kCurrentCallCount]) {
  calls.envCreate = reinterpret_cast<oci::EnvCreateFn>(entries[0]);
  calls.handleAlloc = reinterpret_cast<oci::HandleAllocFn>(entries[1]);
  calls.handleFree = reinterpret_cast<oci::HandleFreeFn>(entries[2]);
  calls.logon = reinterpret_cast<oci::LogonFn>(entries[3]);
  calls.logoff = reinterpret_cast<oci::LogoffFn>(entries[4]);
  calls.stmtPrepare2 = reinterpret_cast<oci::StmtPrepare2Fn>(entries[5]);
  calls.stmtRelease = reinterpret_cast<oci::StmtReleaseFn>(entries[6]);
  calls.stmtExecute = reinterpret_cast<oci::StmtExecuteFn>(entries[7]);
  calls.defineByPos = reinterpret_cast<oci::DefineByPosFn>(entries[8]);
  calls.stmtFetch2 = reinterpret_cast<oci::StmtFetch2Fn>(entries[9]);
  calls.transCommit = reinterpret_cast<oci::TransCommitFn>(entries[10]);
  calls.attrSet = reinterpret_cast<oci::AttrSetFn>(entries[11]);
  calls.attrGet = reinterpret_cast<oci::AttrGetFn>(entries[12]);
  calls.errorGet = reinterpret_cast<oci::ErrorGetFn>(entries[13]);
  calls.serverAttach = reinterpret_cast<oci::ServerAttachFn>(entries[14]);
  calls.serverDetach = reinterpret_cast<oci::ServerDetachFn>(entries[15]);
  calls.sessionBegin = reinterpret_cast<oci::SessionBeginFn>(entries[16]);
  calls.sessionEnd = reinterpret_cast<oci::SessionEndFn>(entries[17]);
}

}  // namespace kestrin

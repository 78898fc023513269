// The calls of the simulated server, both sets, under names of their own;
// the loadable libraries export them under Oracle's names (V7Exports.cpp,
// CurrentExports.cpp) after applying the environment's settings once.
#pragma once

#include <cstddef>

#include "oracle/CurrentCalls.h"
#include "oracle/OciCalls.h"

// How a loadable library marks a call for export: by visibility on POSIX;
// on Windows the module-definition file (OCIW32.def, oci.def) lists them.
#if defined(_WIN32)
#define KESTRIN_SIM_EXPORT
#else
#define KESTRIN_SIM_EXPORT __attribute__((visibility("default")))
#endif

namespace kestrin {

namespace sim {
// Applies the settings in the environment, on the first call only.
void ConfigureLibraryOnce();
}  // namespace sim

extern "C" {
// --- The version-7 calls ----------------------------------------------------
int KESTRIN_OCI_CALL kestrin_sim_olog(LogonArea* lda, HostDataArea* hda, const char* uid, int uidl,
                                      const char* pswd, int pswdl, const char* conn, int connl,
                                      unsigned mode);
int KESTRIN_OCI_CALL kestrin_sim_oopen(CursorArea* cda, LogonArea* lda, const char* dbn, int dbnl,
                                       int arsize, const char* uid, int uidl);
int KESTRIN_OCI_CALL kestrin_sim_oparse(CursorArea* cda, const char* sqlstm, int sqllen, int defflg,
                                        unsigned lngflg);
int KESTRIN_OCI_CALL kestrin_sim_oexec(CursorArea* cda);
int KESTRIN_OCI_CALL kestrin_sim_odefin(CursorArea* cda, int pos, void* buf, int bufl, int ftype,
                                        int scale, short* indp, const char* fmt, int fmtl, int fmtt,
                                        unsigned short* rlen, unsigned short* rcode);
int KESTRIN_OCI_CALL kestrin_sim_ofetch(CursorArea* cda);
int KESTRIN_OCI_CALL kestrin_sim_ocom(LogonArea* lda);
int KESTRIN_OCI_CALL kestrin_sim_oclose(CursorArea* cda);
int KESTRIN_OCI_CALL kestrin_sim_ologof(LogonArea* lda);
int KESTRIN_OCI_CALL kestrin_sim_oerhms(LogonArea* lda, short rcode, char* buf, int bufsiz);

// --- The current calls --------------------------------------------------------
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIEnvCreate(oci::Env** envp, oci::ub4 mode, void* ctxp,
                                                     oci::MallocFn malocfp, oci::ReallocFn ralocfp,
                                                     oci::FreeFn mfreefp, std::size_t xtramemSize,
                                                     void** usrmempp);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIEnvNlsCreate(oci::Env** envp, oci::ub4 mode, void* ctxp,
                                                        oci::MallocFn malocfp,
                                                        oci::ReallocFn ralocfp, oci::FreeFn mfreefp,
                                                        std::size_t xtramemSize, void** usrmempp,
                                                        oci::ub2 charset, oci::ub2 ncharset);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIHandleAlloc(const void* parent, void** handle,
                                                       oci::ub4 type, std::size_t xtramemSize,
                                                       void** usrmempp);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIHandleFree(void* handle, oci::ub4 type);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCILogon(oci::Env* env, oci::Error* err, oci::SvcCtx** svc,
                                                 const oci::OraText* username,
                                                 oci::ub4 usernameLength,
                                                 const oci::OraText* password,
                                                 oci::ub4 passwordLength,
                                                 const oci::OraText* dbname, oci::ub4 dbnameLength);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCILogoff(oci::SvcCtx* svc, oci::Error* err);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIStmtPrepare2(oci::SvcCtx* svc, oci::Stmt** stmt,
                                                        oci::Error* err, const oci::OraText* text,
                                                        oci::ub4 textLength,
                                                        const oci::OraText* key, oci::ub4 keyLength,
                                                        oci::ub4 language, oci::ub4 mode);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIStmtRelease(oci::Stmt* stmt, oci::Error* err,
                                                       const oci::OraText* key, oci::ub4 keyLength,
                                                       oci::ub4 mode);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIStmtExecute(oci::SvcCtx* svc, oci::Stmt* stmt,
                                                       oci::Error* err, oci::ub4 iters,
                                                       oci::ub4 rowoff, const void* snapIn,
                                                       void* snapOut, oci::ub4 mode);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIDefineByPos(oci::Stmt* stmt, oci::Define** defn,
                                                       oci::Error* err, oci::ub4 position,
                                                       void* value, oci::sb4 valueSize,
                                                       oci::ub2 dty, void* indicator,
                                                       oci::ub2* returnLength, oci::ub2* returnCode,
                                                       oci::ub4 mode);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIStmtFetch2(oci::Stmt* stmt, oci::Error* err,
                                                      oci::ub4 rows, oci::ub2 orientation,
                                                      oci::sb4 fetchOffset, oci::ub4 mode);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCITransCommit(oci::SvcCtx* svc, oci::Error* err,
                                                       oci::ub4 flags);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIAttrSet(void* target, oci::ub4 targetType,
                                                   void* attribute, oci::ub4 size,
                                                   oci::ub4 attributeType, oci::Error* err);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIAttrGet(const void* target, oci::ub4 targetType,
                                                   void* attribute, oci::ub4* size,
                                                   oci::ub4 attributeType, oci::Error* err);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIErrorGet(void* handle, oci::ub4 recordNumber,
                                                    oci::OraText* sqlstate, oci::sb4* errorCode,
                                                    oci::OraText* buffer, oci::ub4 bufferSize,
                                                    oci::ub4 type);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIServerAttach(oci::Server* srv, oci::Error* err,
                                                        const oci::OraText* dblink,
                                                        oci::sb4 dblinkLength, oci::ub4 mode);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCIServerDetach(oci::Server* srv, oci::Error* err,
                                                        oci::ub4 mode);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCISessionBegin(oci::SvcCtx* svc, oci::Error* err,
                                                        oci::Session* usrhp, oci::ub4 credentials,
                                                        oci::ub4 mode);
oci::sword KESTRIN_OCI_CALL kestrin_sim_OCISessionEnd(oci::SvcCtx* svc, oci::Error* err,
                                                      oci::Session* usrhp, oci::ub4 mode);
}

}  // namespace kestrin

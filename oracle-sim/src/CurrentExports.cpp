// The current calls as a loadable client library exports them, by Oracle's
// names (on Windows by oci.def). The first call of either set applies the
// settings in the environment.
#include "Calls.h"

using kestrin::sim::ConfigureLibraryOnce;
namespace oci = kestrin::oci;

extern "C" {

// Gives the simulator's current calls the unmangled C names that a client library exports, so a
// program that links or loads those names reaches the simulator. Every function here takes the
// same two steps. It calls ConfigureLibraryOnce, then passes each argument, in order and
// unchanged, to the kestrin_sim_ function of the same name, and returns that function's status as
// it is. No wrapper checks an argument or keeps state of its own. Because each one configures
// first, any of them can be the first call a client makes.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIEnvCreate(
    oci::Env** envp, oci::ub4 mode, void* ctxp, oci::MallocFn malocfp, oci::ReallocFn ralocfp,
    oci::FreeFn mfreefp, std::size_t xtramemSize, void** usrmempp) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIEnvCreate(envp, mode, ctxp, malocfp, ralocfp, mfreefp, xtramemSize,
                                           usrmempp);
}

// Takes the same arguments as OCIEnvCreate plus the two character set numbers, which pass through
// untouched, so both ways of making an environment reach the simulator alike.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL
OCIEnvNlsCreate(oci::Env** envp, oci::ub4 mode, void* ctxp, oci::MallocFn malocfp,
                oci::ReallocFn ralocfp, oci::FreeFn mfreefp, std::size_t xtramemSize,
                void** usrmempp, oci::ub2 charset, oci::ub2 ncharset) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIEnvNlsCreate(envp, mode, ctxp, malocfp, ralocfp, mfreefp,
                                              xtramemSize, usrmempp, charset, ncharset);
}

// The new handle comes back through `handle` and any extra memory through usrmempp; the forwarded
// call writes both, not this wrapper.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIHandleAlloc(const void* parent, void** handle,
                                                              oci::ub4 type,
                                                              std::size_t xtramemSize,
                                                              void** usrmempp) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIHandleAlloc(parent, handle, type, xtramemSize, usrmempp);
}

// Passes only the handle and its type; what else goes with the handle is left to the forwarded
// call.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIHandleFree(void* handle, oci::ub4 type) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIHandleFree(handle, type);
}

// Each text comes as a pointer and a length that travel together unchanged; the wrapper reads none
// of the text, and the service context comes back through svc.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL
OCILogon(oci::Env* env, oci::Error* err, oci::SvcCtx** svc, const oci::OraText* username,
         oci::ub4 usernameLength, const oci::OraText* password, oci::ub4 passwordLength,
         const oci::OraText* dbname, oci::ub4 dbnameLength) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCILogon(env, err, svc, username, usernameLength, password,
                                       passwordLength, dbname, dbnameLength);
}

KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCILogoff(oci::SvcCtx* svc, oci::Error* err) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCILogoff(svc, err);
}

// The statement comes back through stmt; key, keyLength, language and mode go on as given, even a
// null key with length 0.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL
OCIStmtPrepare2(oci::SvcCtx* svc, oci::Stmt** stmt, oci::Error* err, const oci::OraText* text,
                oci::ub4 textLength, const oci::OraText* key, oci::ub4 keyLength, oci::ub4 language,
                oci::ub4 mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIStmtPrepare2(svc, stmt, err, text, textLength, key, keyLength,
                                              language, mode);
}

KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIStmtRelease(oci::Stmt* stmt, oci::Error* err,
                                                              const oci::OraText* key,
                                                              oci::ub4 keyLength, oci::ub4 mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIStmtRelease(stmt, err, key, keyLength, mode);
}

// iters, rowoff and both snapshot pointers go on unread, so the forwarded call alone decides what
// zero iterations or a null snapshot mean.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIStmtExecute(oci::SvcCtx* svc, oci::Stmt* stmt,
                                                              oci::Error* err, oci::ub4 iters,
                                                              oci::ub4 rowoff, const void* snapIn,
                                                              void* snapOut, oci::ub4 mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIStmtExecute(svc, stmt, err, iters, rowoff, snapIn, snapOut, mode);
}

// valueSize and the type code pass as given; indicator, returnLength and returnCode stay the
// client's buffers, handed on as pointers for the forwarded call to fill.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIDefineByPos(oci::Stmt* stmt, oci::Define** defn,
                                                              oci::Error* err, oci::ub4 position,
                                                              void* value, oci::sb4 valueSize,
                                                              oci::ub2 dty, void* indicator,
                                                              oci::ub2* returnLength,
                                                              oci::ub2* returnCode, oci::ub4 mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIDefineByPos(stmt, defn, err, position, value, valueSize, dty,
                                             indicator, returnLength, returnCode, mode);
}

// fetchOffset is signed and orientation a ub2, both passed unchanged; no rows are counted here.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIStmtFetch2(oci::Stmt* stmt, oci::Error* err,
                                                             oci::ub4 rows, oci::ub2 orientation,
                                                             oci::sb4 fetchOffset, oci::ub4 mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIStmtFetch2(stmt, err, rows, orientation, fetchOffset, mode);
}

KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCITransCommit(oci::SvcCtx* svc, oci::Error* err,
                                                              oci::ub4 flags) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCITransCommit(svc, err, flags);
}

// Here size is a length passed by value; OCIAttrGet below takes it as a pointer instead.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIAttrSet(void* target, oci::ub4 targetType,
                                                          void* attribute, oci::ub4 size,
                                                          oci::ub4 attributeType, oci::Error* err) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIAttrSet(target, targetType, attribute, size, attributeType, err);
}

// size arrives as a pointer, unlike in OCIAttrSet, and is handed on as that pointer for the
// forwarded call to read or write.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIAttrGet(const void* target, oci::ub4 targetType,
                                                          void* attribute, oci::ub4* size,
                                                          oci::ub4 attributeType, oci::Error* err) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIAttrGet(target, targetType, attribute, size, attributeType, err);
}

// The sqlstate and text buffers belong to the client, with bufferSize the only length given;
// recordNumber and type pass through unread.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIErrorGet(void* handle, oci::ub4 recordNumber,
                                                           oci::OraText* sqlstate,
                                                           oci::sb4* errorCode,
                                                           oci::OraText* buffer,
                                                           oci::ub4 bufferSize, oci::ub4 type) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIErrorGet(handle, recordNumber, sqlstate, errorCode, buffer,
                                          bufferSize, type);
}

// dblinkLength is an sb4, signed where the text lengths of OCILogon are ub4, and travels
// unchanged.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIServerAttach(oci::Server* srv, oci::Error* err,
                                                               const oci::OraText* dblink,
                                                               oci::sb4 dblinkLength,
                                                               oci::ub4 mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIServerAttach(srv, err, dblink, dblinkLength, mode);
}

KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCIServerDetach(oci::Server* srv, oci::Error* err,
                                                               oci::ub4 mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCIServerDetach(srv, err, mode);
}

// credentials and mode go on as numbers without any check, and usrhp as the session handle given.
KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCISessionBegin(oci::SvcCtx* svc, oci::Error* err,
                                                               oci::Session* usrhp,
                                                               oci::ub4 credentials,
                                                               oci::ub4 mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCISessionBegin(svc, err, usrhp, credentials, mode);
}

KESTRIN_SIM_EXPORT oci::sword KESTRIN_OCI_CALL OCISessionEnd(oci::SvcCtx* svc, oci::Error* err,
                                                             oci::Session* usrhp, oci::ub4 mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_OCISessionEnd(svc, err, usrhp, mode);
}

}  // extern "C"

// The version-7 calls as a loadable client library exports them, under
// Oracle's names (on Windows at Oracle's ordinals, by OCIW32.def). The
// first call of either set applies the settings in the environment.
#include "Calls.h"

using kestrin::CursorArea;
using kestrin::HostDataArea;
using kestrin::LogonArea;
using kestrin::sim::ConfigureLibraryOnce;

extern "C" {

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL olog(LogonArea* lda, HostDataArea* hda, const char* uid,
                                             int uidl, const char* pswd, int pswdl,
                                             const char* conn, int connl, unsigned mode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_olog(lda, hda, uid, uidl, pswd, pswdl, conn, connl, mode);
}

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL oopen(CursorArea* cda, LogonArea* lda, const char* dbn,
                                              int dbnl, int arsize, const char* uid, int uidl) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_oopen(cda, lda, dbn, dbnl, arsize, uid, uidl);
}

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL oparse(CursorArea* cda, const char* sqlstm, int sqllen,
                                               int defflg, unsigned lngflg) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_oparse(cda, sqlstm, sqllen, defflg, lngflg);
}

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL oexec(CursorArea* cda) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_oexec(cda);
}

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL odefin(CursorArea* cda, int pos, void* buf, int bufl,
                                               int ftype, int scale, short* indp, const char* fmt,
                                               int fmtl, int fmtt, unsigned short* rlen,
                                               unsigned short* rcode) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_odefin(cda, pos, buf, bufl, ftype, scale, indp, fmt, fmtl, fmtt, rlen,
                                     rcode);
}

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL ofetch(CursorArea* cda) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_ofetch(cda);
}

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL ocom(LogonArea* lda) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_ocom(lda);
}

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL oclose(CursorArea* cda) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_oclose(cda);
}

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL ologof(LogonArea* lda) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_ologof(lda);
}

KESTRIN_SIM_EXPORT int KESTRIN_OCI_CALL oerhms(LogonArea* lda, short rcode, char* buf, int bufsiz) {
  ConfigureLibraryOnce();
  return kestrin::kestrin_sim_oerhms(lda, rcode, buf, bufsiz);
}

}  // extern "C"

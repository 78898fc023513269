// The version-7 call set (olog, oopen, oparse, oexec, odefin, ofetch, ocom,
// oclose, ologof, oerhms) served on the server's state. What is the v7
// calls' own lives here: the marks the server keeps in the client's logon
// and cursor areas, the return codes set in them, and the round trips each
// call makes: olog, oexec, each ofetch, ocom and ologof one, oparse one
// unless deferred, the others none.
#include <algorithm>
#include <cstring>

#include "Calls.h"
#include "ClientText.h"
#include "Errors.h"
#include "ServerState.h"

namespace kestrin::sim {

namespace {

// Where the server keeps its own marks in the areas the client hands it.
// The layout follows Oracle's: rows processed at 4, the parse error offset
// at 8, the return code at 12; the session or cursor number at 36, behind a
// tag at 32.
constexpr std::size_t kRowsProcessedOffset = 4;
constexpr std::size_t kParseErrorOffset = 8;
constexpr std::size_t kTagOffset = 32;
constexpr std::size_t kIdOffset = 36;
constexpr unsigned char kLogonTag[4] = {'K', 'S', 'L', 'D'};
constexpr unsigned char kCursorTag[4] = {'K', 'S', 'C', 'D'};

std::string Argument(const char* text, int length) {
  if (text == nullptr) {
    return {};
  }
  if (length < 0) {
    return std::string(text);
  }
  return std::string(text, static_cast<std::size_t>(length));
}

void PutU16(unsigned char* bytes, std::size_t at, std::uint16_t v) {
  bytes[at] = static_cast<unsigned char>(v & 0xFF);
  bytes[at + 1] = static_cast<unsigned char>(v >> 8);
}

void PutU32(unsigned char* bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
  }
}

std::uint32_t GetU32(const unsigned char* bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
  }
  return v;
}

std::uint32_t IdIn(const unsigned char* bytes, const unsigned char (&tag)[4]) {
  return std::memcmp(bytes + kTagOffset, tag, 4) == 0 ? GetU32(bytes, kIdOffset) : 0;
}

void Mark(unsigned char* bytes, const unsigned char (&tag)[4], std::uint32_t id) {
  std::memcpy(bytes + kTagOffset, tag, 4);
  PutU32(bytes, kIdOffset, id);
}

void Unmark(unsigned char* bytes) {
  std::memset(bytes + kTagOffset, 0, 8);
}

std::uint16_t Code16(int code) {
  return static_cast<std::uint16_t>(std::clamp(code, 0, 65535));
}

// Fails a call on a cursor: sets the return code, and the offset of a parse error.
int FailCursor(CursorArea* cda, CallScope& call, int code, std::size_t offset = 0) {
  if (cda != nullptr) {
    SetCursorReturnCode(*cda, Code16(code));
    PutU16(cda->bytes, kParseErrorOffset,
           static_cast<std::uint16_t>(std::min<std::size_t>(offset, 65535)));
  }
  return call.Finish(code);
}

int LogonDone(LogonArea* lda, CallScope& call, int code) {
  if (lda != nullptr) {
    PutU16(lda->bytes, kCursorReturnCodeOffset, Code16(code));
  }
  return call.Finish(code);
}

int Succeed(CursorArea* cda, CallScope& call) {
  SetCursorReturnCode(*cda, 0);
  PutU16(cda->bytes, kParseErrorOffset, 0);
  return call.Finish(0);
}

Session* SessionOf(State& s, const LogonArea* lda) {
  if (lda == nullptr) {
    return nullptr;
  }
  const auto at = s.sessions.find(IdIn(lda->bytes, kLogonTag));
  return at == s.sessions.end() ? nullptr : &at->second;
}

// The cursor an area names, if it is open on a live session.
Cursor* CursorOf(State& s, const CursorArea* cda, int& code) {
  if (cda == nullptr) {
    code = ora::kInvalidCursor;
    return nullptr;
  }
  return FindCursor(s, IdIn(cda->bytes, kCursorTag), &code);
}

}  // namespace

const OciCalls& SimCalls() {
  static const OciCalls calls = [] {
    OciCalls c;
    c.olog = kestrin_sim_olog;
    c.oopen = kestrin_sim_oopen;
    c.oparse = kestrin_sim_oparse;
    c.oexec = kestrin_sim_oexec;
    c.odefin = kestrin_sim_odefin;
    c.ofetch = kestrin_sim_ofetch;
    c.ocom = kestrin_sim_ocom;
    c.oclose = kestrin_sim_oclose;
    c.ologof = kestrin_sim_ologof;
    c.oerhms = kestrin_sim_oerhms;
    return c;
  }();
  return calls;
}

extern "C" {

int KESTRIN_OCI_CALL kestrin_sim_olog(LogonArea* lda, HostDataArea*, const char* uid, int uidl,
                                      const char* pswd, int pswdl, const char* conn, int connl,
                                      unsigned) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "olog");
  const std::string connect = FromClient(Argument(uid, uidl));
  call.record().user = connect;
  if (lda == nullptr) {
    return call.Finish(ora::kNotLoggedOn);
  }
  Unmark(lda->bytes);
  if (!ClientCharacterSetKnown()) {
    return LogonDone(lda, call, ora::kNlsEnvironment);
  }
  if (call.injected() != 0) {
    CountRoundTrips(s, 1);
    return LogonDone(lda, call, call.injected());
  }
  // user[/password][@alias]; a password or alias given apart wins.
  LogonRequest request;
  request.user = connect;
  const std::size_t at = request.user.find('@');
  if (at != std::string::npos) {
    request.alias = request.user.substr(at + 1);
    request.user.erase(at);
  }
  const std::size_t slash = request.user.find('/');
  if (slash != std::string::npos) {
    request.slashGiven = true;
    request.password = request.user.substr(slash + 1);
    request.user.erase(slash);
  }
  if (pswd != nullptr && pswdl != 0) {
    request.password = FromClient(Argument(pswd, pswdl));
  }
  if (conn != nullptr && connl != 0) {
    request.alias = FromClient(Argument(conn, connl));
  }
  std::uint32_t id = 0;
  const int code = OpenSession(s, request, &id);
  // An alias that does not resolve fails before anything is sent.
  if (!IsAddressError(code)) {
    CountRoundTrips(s, 1);
  }
  if (code != 0) {
    return LogonDone(lda, call, code);
  }
  Mark(lda->bytes, kLogonTag, id);
  PutU16(lda->bytes, kCursorReturnCodeOffset, 0);
  return call.Finish(0);
}

int KESTRIN_OCI_CALL kestrin_sim_oopen(CursorArea* cda, LogonArea* lda, const char*, int, int,
                                       const char*, int) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "oopen");
  if (cda == nullptr) {
    return call.Finish(ora::kInvalidCursor);
  }
  Unmark(cda->bytes);
  if (call.injected() != 0) {
    return FailCursor(cda, call, call.injected());
  }
  std::uint32_t id = 0;
  const int code = OpenCursor(s, lda != nullptr ? IdIn(lda->bytes, kLogonTag) : 0, &id);
  if (code != 0) {
    return FailCursor(cda, call, code);
  }
  Mark(cda->bytes, kCursorTag, id);
  PutU32(cda->bytes, kRowsProcessedOffset, 0);
  return Succeed(cda, call);
}

int KESTRIN_OCI_CALL kestrin_sim_oparse(CursorArea* cda, const char* sqlstm, int sqllen, int defflg,
                                        unsigned) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "oparse");
  if (defflg == 0) {
    CountRoundTrips(s, 1);
  }
  const std::string sql = FromClient(Argument(sqlstm, sqllen));
  call.record().sql = sql;
  if (call.injected() != 0) {
    return FailCursor(cda, call, call.injected());
  }
  int code = 0;
  Cursor* cursor = CursorOf(s, cda, code);
  if (cursor == nullptr) {
    return FailCursor(cda, call, code);
  }
  // A deferred parse (defflg not 0) leaves the checks to oexec.
  std::size_t offset = 0;
  code = ParseOnCursor(s, *cursor, sql, defflg == 0, &offset);
  if (code != 0) {
    return FailCursor(cda, call, code, offset);
  }
  return Succeed(cda, call);
}

int KESTRIN_OCI_CALL kestrin_sim_oexec(CursorArea* cda) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "oexec");
  CountRoundTrips(s, 1);
  if (call.injected() != 0) {
    return FailCursor(cda, call, call.injected());
  }
  int code = 0;
  Cursor* cursor = CursorOf(s, cda, code);
  if (cursor == nullptr) {
    return FailCursor(cda, call, code);
  }
  std::size_t offset = 0;
  long rows = 0;
  code = ExecuteCursor(s, *cursor, &offset, &rows);
  if (code != 0) {
    return FailCursor(cda, call, code, offset);
  }
  PutU32(cda->bytes, kRowsProcessedOffset, static_cast<std::uint32_t>(rows));
  return Succeed(cda, call);
}

int KESTRIN_OCI_CALL kestrin_sim_odefin(CursorArea* cda, int pos, void* buf, int bufl, int ftype,
                                        int, short* indp, const char*, int, int,
                                        unsigned short* rlen, unsigned short* rcode) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "odefin");
  call.record().position = pos;
  call.record().bufferLength = bufl;
  call.record().type = ftype;
  if (call.injected() != 0) {
    return FailCursor(cda, call, call.injected());
  }
  int code = 0;
  Cursor* cursor = CursorOf(s, cda, code);
  if (cursor == nullptr) {
    return FailCursor(cda, call, code);
  }
  if (pos < 1 || (cursor->width && static_cast<std::size_t>(pos) > *cursor->width)) {
    return FailCursor(cda, call, ora::kNotInSelectList);
  }
  if (!ValidDefine(ftype, bufl)) {
    return FailCursor(cda, call, ora::kBadConversion);
  }
  cursor->defines[pos] = Define{buf, bufl, ftype, indp, rlen, rcode};
  return Succeed(cda, call);
}

int KESTRIN_OCI_CALL kestrin_sim_ofetch(CursorArea* cda) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "ofetch");
  CountRoundTrips(s, 1);
  int code = 0;
  Cursor* cursor = CursorOf(s, cda, code);
  const int injected = call.injected();
  if (injected == kFetchSkipRow || injected == kFetchNoMore) {
    if (cursor != nullptr && injected == kFetchSkipRow && cursor->executed &&
        cursor->next < cursor->result.rows.size()) {
      ++cursor->next;
    }
    if (cda != nullptr) {
      SetCursorReturnCode(*cda, injected == kFetchNoMore ? ora::kNoDataFound : kFetchSkipRow);
    }
    return call.Finish(injected);
  }
  if (injected != 0) {
    return FailCursor(cda, call, injected);
  }
  if (cursor == nullptr) {
    return FailCursor(cda, call, code);
  }
  if (!cursor->executed || !cursor->isQuery || cursor->exhausted) {
    return FailCursor(cda, call, ora::kFetchOutOfSequence);
  }
  if (cursor->next >= cursor->result.rows.size()) {
    cursor->exhausted = true;
    SetCursorReturnCode(*cda, ora::kNoDataFound);
    return call.Finish(kFetchNoMore);
  }
  const Row& row = cursor->result.rows[cursor->next++];
  std::size_t offset = 0;
  code = Guarded(
      [&] {
        for (const auto& [position, define] : cursor->defines) {
          const auto at = static_cast<std::size_t>(position - 1);
          if (at >= row.size()) {
            Fail(ora::kNotInSelectList);
          }
          WriteColumn(define, row[at]);
          if (define.ftype == kExtTypeString && define.buf != nullptr && define.bufl > 0) {
            ToClientInPlace(static_cast<char*>(define.buf), static_cast<std::size_t>(define.bufl));
          }
        }
      },
      offset);
  PutU32(cda->bytes, kRowsProcessedOffset, static_cast<std::uint32_t>(cursor->next));
  if (code != 0) {
    return FailCursor(cda, call, code);
  }
  return Succeed(cda, call);
}

int KESTRIN_OCI_CALL kestrin_sim_ocom(LogonArea* lda) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "ocom");
  CountRoundTrips(s, 1);
  if (call.injected() != 0) {
    return LogonDone(lda, call, call.injected());
  }
  if (SessionOf(s, lda) == nullptr) {
    return LogonDone(lda, call, ora::kNotLoggedOn);
  }
  return LogonDone(lda, call, 0);
}

int KESTRIN_OCI_CALL kestrin_sim_oclose(CursorArea* cda) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "oclose");
  if (call.injected() != 0) {
    return FailCursor(cda, call, call.injected());
  }
  if (cda == nullptr) {
    return call.Finish(ora::kInvalidCursor);
  }
  if (!CloseCursor(s, IdIn(cda->bytes, kCursorTag))) {
    return FailCursor(cda, call, ora::kInvalidCursor);
  }
  Unmark(cda->bytes);
  return Succeed(cda, call);
}

int KESTRIN_OCI_CALL kestrin_sim_ologof(LogonArea* lda) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "ologof");
  CountRoundTrips(s, 1);
  if (call.injected() != 0) {
    return LogonDone(lda, call, call.injected());
  }
  if (SessionOf(s, lda) == nullptr) {
    return LogonDone(lda, call, ora::kNotLoggedOn);
  }
  const std::uint32_t id = IdIn(lda->bytes, kLogonTag);
  CloseSession(s, id);
  Unmark(lda->bytes);
  return LogonDone(lda, call, 0);
}

int KESTRIN_OCI_CALL kestrin_sim_oerhms(LogonArea*, short rcode, char* buf, int bufsiz) {
  ServerLock lock;
  State& s = TheState();
  CallScope call(s, "oerhms");
  if (call.injected() != 0 || s.oerhmsFails || buf == nullptr || bufsiz <= 0) {
    return call.Finish(0);
  }
  const int code = rcode < 0 ? -static_cast<int>(rcode) : rcode;
  const std::string text = MessageText(s, code);
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(bufsiz) - 1);
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  ToClientInPlace(buf, static_cast<std::size_t>(bufsiz));
  return call.Finish(static_cast<int>(std::strlen(buf)));
}

}  // extern "C"

}  // namespace kestrin::sim

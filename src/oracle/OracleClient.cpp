#include "oracle/OracleClient.h"

#include "text/FixedText.h"

namespace kestrin {

OracleClient::OracleClient(Platform& platform, const OciCalls* preset, LibrarySearch search)
    : library_(platform, search) {
  if (preset && IsComplete(*preset)) {
    calls_ = *preset;
    api_ = ClientApi::V7;
  }
}

OracleClient::OracleClient(Platform& platform, const CurrentCalls& preset)
    : library_(platform, kNativeLibrarySearch) {
  if (IsComplete(preset)) {
    current_.Use(preset);
    api_ = ClientApi::Current;
  }
}

void OracleClient::SetTextMode(TextMode mode) {
  mode_ = mode;
}

bool OracleClient::Bound() {
  if (api_ != ClientApi::None)
    return true;
  bindFailure_[0] = '\0';
  BoundCalls bound;
  if (!library_.Bind(bound, bindFailure_.data(), bindFailure_.size()))
    return false;
  api_ = bound.api;
  calls_ = bound.v7;
  if (api_ == ClientApi::Current)
    current_.Use(bound.current);
  return true;
}

void OracleClient::ReleaseLibrary() {
  if (api_ == ClientApi::Current)
    current_.Release();
  if (!library_.Loaded())
    return;
  library_.Release();
  calls_ = OciCalls{};
  api_ = ClientApi::None;
}

int OracleClient::Logon(OracleSession& s, const char* connectString) {
  if (!Bound())
    return kClientLibraryUnavailable;
  if (api_ == ClientApi::Current)
    return current_.Logon(s, connectString);
  return calls_.olog(&s.Logon, &s.HostData, connectString, -1, nullptr, -1, nullptr, -1, 0);
}

// The calls below run only after a successful logon, so a table is bound;
// the check keeps a caller's mistake from becoming a jump through null.
#define KESTRIN_DISPATCH(cursor, current, v7)                 \
  switch (api_) {                                             \
    case ClientApi::None:                                     \
      SetCursorReturnCode(cursor, kClientLibraryUnavailable); \
      return kClientLibraryUnavailable;                       \
    case ClientApi::Current:                                  \
      return current;                                         \
    case ClientApi::V7:                                       \
      break;                                                  \
  }                                                           \
  return v7;

int OracleClient::OpenCursor(OracleSession& s) {
  KESTRIN_DISPATCH(s.Cursor, current_.OpenCursor(s),
                   calls_.oopen(&s.Cursor, &s.Logon, nullptr, -1, -1, nullptr, -1))
}

int OracleClient::Parse(OracleSession& s, const char* sql) {
  KESTRIN_DISPATCH(s.Cursor, current_.Parse(s, sql), calls_.oparse(&s.Cursor, sql, -1, 1, 1))
}

int OracleClient::Execute(OracleSession& s, CommitFollows follows) {
  KESTRIN_DISPATCH(s.Cursor, current_.Execute(s, follows), calls_.oexec(&s.Cursor))
}

int OracleClient::Define(OracleSession& s, int position, void* buffer, int length, int type) {
  KESTRIN_DISPATCH(s.Cursor, current_.Define(s, position, buffer, length, type),
                   calls_.odefin(&s.Cursor, position, buffer, length, type, -1, nullptr, nullptr,
                                 -1, -1, nullptr, nullptr))
}

int OracleClient::Fetch(OracleSession& s) {
  KESTRIN_DISPATCH(s.Cursor, current_.Fetch(s), calls_.ofetch(&s.Cursor))
}

int OracleClient::Commit(OracleSession& s) {
  KESTRIN_DISPATCH(s.Cursor, current_.Commit(s), calls_.ocom(&s.Logon))
}

#undef KESTRIN_DISPATCH

void OracleClient::CloseCursor(OracleSession& s) {
  if (api_ == ClientApi::Current)
    current_.CloseCursor(s);
  else if (api_ == ClientApi::V7)
    calls_.oclose(&s.Cursor);
}

void OracleClient::Logoff(OracleSession& s) {
  if (api_ == ClientApi::Current)
    current_.Logoff(s);
  else if (api_ == ClientApi::V7)
    calls_.ologof(&s.Logon);
}

int OracleClient::ErrorText(OracleSession& s, int code, char* buffer, int size) {
  if (size <= 0)
    return 0;
  switch (api_) {
    case ClientApi::None:
      if (static_cast<std::uint16_t>(code) != kClientLibraryUnavailable)
        return 0;
      CopyText(buffer, static_cast<std::size_t>(size), View(bindFailure_));
      return 1;
    case ClientApi::Current:
      return current_.ErrorText(s, code, buffer, size);
    case ClientApi::V7:
      break;
  }
  return calls_.oerhms(&s.Logon, static_cast<short>(code), buffer, size);
}

}  // namespace kestrin

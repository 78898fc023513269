#include "oracle/OracleClient.h"

#include "text/FixedText.h"
#include "text/TextWriter.h"

namespace kestrin {

OracleClient::OracleClient(Platform& platform, const OciCalls* preset, LibrarySearch search)
    : library_(platform, search), platform_(platform) {
  if (preset && IsComplete(*preset)) {
    calls_ = *preset;
    api_ = ClientApi::V7;
  }
}

OracleClient::OracleClient(Platform& platform, const CurrentCalls& preset)
    : library_(platform, kNativeLibrarySearch), platform_(platform) {
  if (IsComplete(preset)) {
    current_.Use(preset);
    api_ = ClientApi::Current;
  }
}

void OracleClient::SetTextMode(TextMode mode) {
  mode_ = mode;
  current_.SetTextMode(mode);
}

const char* OracleClient::ClientCharacterSetName() const {
  return charsetKnown_ ? CharacterSetName(charset_) : "";
}

int OracleClient::OwnError(int code, const char* text) {
  ownErrorCode_ = code;
  SetText(ownError_, text);
  return code;
}

int OracleClient::Encode(const char* text) {
  switch (EncodeFromUtf8(charset_, text, converted_.data(), converted_.size())) {
    case Encoding::Done:
      return 0;
    case Encoding::NotInSet:
      return kTextNotInCharacterSet;
    case Encoding::TooLong:
      break;
  }
  return OwnError(kClientCallFailed, "The text is too long for the Oracle client");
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
  if (api_ == ClientApi::Current) {
    // Only UTF-8 needs OCIEnvNlsCreate, so only then is the library asked.
    if (mode_ == TextMode::Utf8 && !current_.HasNlsCall() && library_.Loaded()) {
      current_.UseNlsCall(
          reinterpret_cast<oci::EnvNlsCreateFn>(library_.FindOptional(kCurrentNlsCallName)));
    }
    return current_.Logon(s, connectString);
  }
  ownErrorCode_ = 0;
  charsetKnown_ = false;
  if (mode_ == TextMode::Utf8) {
    // The version-7 calls take their text in the set NLS_LANG names; an
    // NLS_LANG that is not set means US7ASCII to them.
    std::array<char, 128> nlsLang{};
    const std::size_t length =
        platform_.GetEnvironment(kNlsLangVariable, nlsLang.data(), nlsLang.size());
    if (length >= nlsLang.size() || !CharacterSetOfNlsLang(View(nlsLang), charset_)) {
      std::array<char, 256> text{};
      TextWriter line(text.data(), text.size());
      line.Append("The Oracle client's character set in NLS_LANG (");
      line.Append(length >= nlsLang.size() ? "a value too long" : View(nlsLang));
      line.Append(
          ") cannot be converted from UTF-8; use US7ASCII, WE8MSWIN1252, CL8MSWIN1251, "
          "RU8PC866, WE8ISO8859P1, AL32UTF8 or UTF8");
      line.AppendNul();
      return OwnError(kClientLibraryUnavailable, text.data());
    }
    charsetKnown_ = true;
    if (const int code = Encode(connectString); code != 0)
      return code;
    connectString = converted_.data();
  }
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
  if (ConvertsV7()) {
    textColumns_ = {};
    ownErrorCode_ = 0;
    if (charset_ != ClientCharacterSet::Al32Utf8) {
      // Refused here, the statement is never sent with a stand-in character.
      if (const int code = Encode(sql); code != 0) {
        SetCursorReturnCode(s.Cursor, static_cast<std::uint16_t>(code));
        return code;
      }
      sql = converted_.data();
    }
  }
  KESTRIN_DISPATCH(s.Cursor, current_.Parse(s, sql), calls_.oparse(&s.Cursor, sql, -1, 1, 1))
}

int OracleClient::Execute(OracleSession& s, CommitFollows follows) {
  KESTRIN_DISPATCH(s.Cursor, current_.Execute(s, follows), calls_.oexec(&s.Cursor))
}

int OracleClient::Define(OracleSession& s, int position, void* buffer, int length, int type) {
  if (ConvertsV7() && type == kExtTypeString && position >= 1 &&
      static_cast<std::size_t>(position) <= kMaxTextColumns && buffer != nullptr && length > 0) {
    textColumns_[static_cast<std::size_t>(position)] = {static_cast<char*>(buffer), length};
  }
  KESTRIN_DISPATCH(s.Cursor, current_.Define(s, position, buffer, length, type),
                   calls_.odefin(&s.Cursor, position, buffer, length, type, -1, nullptr, nullptr,
                                 -1, -1, nullptr, nullptr))
}

int OracleClient::Fetch(OracleSession& s) {
  if (ConvertsV7()) {
    const int result = calls_.ofetch(&s.Cursor);
    if (result == 0) {
      for (const TextColumn& column : textColumns_) {
        if (column.buffer != nullptr)
          DecodeToUtf8InPlace(charset_, column.buffer, static_cast<std::size_t>(column.length));
      }
    }
    return result;
  }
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
  if (api_ == ClientApi::V7 && ownErrorCode_ != 0 &&
      static_cast<std::uint16_t>(code) == static_cast<std::uint16_t>(ownErrorCode_)) {
    CopyText(buffer, static_cast<std::size_t>(size), View(ownError_));
    return 1;
  }
  if (ConvertsV7() && static_cast<std::uint16_t>(code) == kTextNotInCharacterSet)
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
  const int found = calls_.oerhms(&s.Logon, static_cast<short>(code), buffer, size);
  if (found != 0 && ConvertsV7())
    DecodeToUtf8InPlace(charset_, buffer, static_cast<std::size_t>(size));
  return found;
}

}  // namespace kestrin

// The module's one way to the database: the ten client-library calls with the
// argument values the module always passes, over a call table that is either
// given (tests, the in-process simulator) or bound by ClientLibrary on the
// first logon. A library that is missing or incomplete is not a crash: the
// logon fails with kClientLibraryUnavailable, and the error text for that code
// names the library, the call and the system's reason.
#pragma once

#include <array>

#include "oracle/ClientCharacterSet.h"
#include "oracle/ClientLibrary.h"
#include "oracle/CurrentClient.h"
#include "oracle/OciCalls.h"
#include "oracle/TextMode.h"

namespace kestrin {

// The error number of a logon that could not reach the client library. It is
// no Oracle error number (those stay below 65000).
inline constexpr int kClientLibraryUnavailable = 65535;

// The error number of a text refused in TextMode::Utf8 over the version-7
// calls because it holds a character that the client's character set (the
// one NLS_LANG names) lacks. Nothing was sent. ErrorText gives no text for
// it: the caller says so in its own words.
inline constexpr int kTextNotInCharacterSet = 65533;

// The process's one Oracle session: logon area, host data area, one cursor
// (the version-7 calls' areas; the cursor's return code serves both sets),
// and what the current calls hold for it.
struct OracleSession {
  LogonArea Logon{};
  HostDataArea HostData{};
  CursorArea Cursor{};
  CurrentSessionState Current{};
};

class OracleClient {
 public:
  // `preset`: a complete table used as it is; null: bind the client library
  // through `platform` on the first logon (and retry on later logons while it
  // fails), looking for it as `search` says.
  OracleClient(Platform& platform, const OciCalls* preset,
               LibrarySearch search = kNativeLibrarySearch);
  // A complete table of the current calls, used as it is.
  OracleClient(Platform& platform, const CurrentCalls& preset);

  OracleClient(const OracleClient&) = delete;
  OracleClient& operator=(const OracleClient&) = delete;

  // Unloads a client library the first logon loaded, so that no call of it
  // is left to run; the next logon loads it anew. A preset table stays (its
  // environment, for the current calls, is freed). For the host's shutdown,
  // after the session is logged off.
  void ReleaseLibrary();

  // Chooses how texts are encoded (TextMode.h): once, at start-up, before
  // the first logon. HostCodePage until then. A change takes effect at the
  // next logon: over the current calls the environment is made anew then.
  void SetTextMode(TextMode mode);
  TextMode Mode() const { return mode_; }

  // The character set a logon over the version-7 calls found in NLS_LANG in
  // TextMode::Utf8 (its Oracle name), else "".
  const char* ClientCharacterSetName() const;

  // The call set that carries the operations; None until a table is bound.
  ClientApi Api() const { return api_; }

  // Logs on with the connect string (the version-7 calls take it whole as
  // the user name; the current calls split it, and log "/" and "/@alias" on
  // with external credentials). Returns 0 or the error number. In
  // TextMode::Utf8: over the current calls, a client without OCIEnvNlsCreate
  // is refused (kClientLibraryUnavailable, its text names the call); over
  // the version-7 calls, an NLS_LANG whose character set has no conversion
  // here is refused (kClientLibraryUnavailable, its text names the set), and
  // a connect string that set cannot carry gives kTextNotInCharacterSet.
  int Logon(OracleSession& session, const char* connectString);
  // Opens the session's cursor. Returns 0, else non-zero with the error
  // number in the cursor's return code.
  int OpenCursor(OracleSession& session);
  // Parses NUL-terminated SQL (deferred, version-7 language rules). In
  // TextMode::Utf8 over the version-7 calls, SQL holding a character the
  // client's character set lacks is not sent: non-zero, with
  // kTextNotInCharacterSet in the cursor's return code.
  int Parse(OracleSession& session, const char* sql);
  // Executes the parsed statement. With CommitFollows::Yes the caller says
  // it commits right after a successful execute: the version-7 calls take
  // no notice (oexec, and the caller's Commit sends ocom as ever); the
  // current calls commit with the execute itself, one round trip less, and
  // the Commit that follows sends nothing. A failed statement commits
  // nothing either way, and a Commit after it is sent on its own.
  int Execute(OracleSession& session, CommitFollows follows = CommitFollows::No);
  // Defines output column `position` into `buffer` of `length` bytes as
  // external type `type`.
  int Define(OracleSession& session, int position, void* buffer, int length, int type);
  // Fetches one row: 0 (a row), kFetchSkipRow, kFetchNoMore, or a failure.
  // In TextMode::Utf8 the string columns hold UTF-8 (over the version-7
  // calls converted in their buffers, cut at a whole character to fit).
  int Fetch(OracleSession& session);
  int Commit(OracleSession& session);
  void CloseCursor(OracleSession& session);
  void Logoff(OracleSession& session);
  // Writes Oracle's text for `code` into `buffer` (`size` bytes). Returns
  // non-zero when a text was written. In TextMode::Utf8 the text is UTF-8.
  int ErrorText(OracleSession& session, int code, char* buffer, int size);

 private:
  bool Bound();
  // Over the version-7 calls in TextMode::Utf8: converts `text` into the
  // client's character set, into converted_. Returns 0, or the error number
  // (kTextNotInCharacterSet for a character the set lacks).
  int Encode(const char* text);
  int OwnError(int code, const char* text);
  bool ConvertsV7() const { return api_ == ClientApi::V7 && mode_ == TextMode::Utf8; }

  ClientLibrary library_;
  ClientApi api_ = ClientApi::None;
  TextMode mode_ = TextMode::HostCodePage;
  OciCalls calls_{};
  CurrentClient current_;
  std::array<char, 512> bindFailure_{};

  // Over the version-7 calls in TextMode::Utf8: NLS_LANG's character set,
  // the text as converted for the client, the string columns to convert back
  // after each fetch (by position), and the text of an error of our own.
  static constexpr std::size_t kMaxTextColumns = 8;
  struct TextColumn {
    char* buffer = nullptr;
    int length = 0;
  };
  Platform& platform_;
  ClientCharacterSet charset_ = ClientCharacterSet::Us7Ascii;
  bool charsetKnown_ = false;
  std::array<char, 32768> converted_{};
  std::array<TextColumn, kMaxTextColumns + 1> textColumns_{};
  int ownErrorCode_ = 0;
  std::array<char, 256> ownError_{};
};

}  // namespace kestrin

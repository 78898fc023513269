#include "ServerState.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>

#include "Errors.h"
#include "KeptTables.h"
#include "Parser.h"

namespace kestrin::sim {

namespace {

std::uint32_t g_nextId = 1;

std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

// The latency of the round trips counted under the lock, to be waited out
// once it is let go; only touched while the lock is held.
std::chrono::microseconds g_owed{0};

// What the log line says of a call besides its name and result.
std::string Detail(const CallRecord& r) {
  if (r.name == "oparse" || r.name == "OCIStmtPrepare2") {
    return r.sql;
  }
  if (r.name == "olog") {
    return r.user;
  }
  if (r.name == "OCILogon" || r.name == "OCISessionBegin") {
    return r.database.empty() ? r.user : r.user + "@" + r.database;
  }
  if (r.name == "OCIServerAttach") {
    return r.database;
  }
  if (r.name == "OCIStmtExecute" && r.mode != 0) {
    return "mode " + std::to_string(r.mode);
  }
  if (r.name == "odefin" || r.name == "OCIDefineByPos") {
    return std::to_string(r.position) + " " + std::to_string(r.bufferLength) + " " +
           std::to_string(r.type);
  }
  return {};
}

void WriteLogLine(const State& s, const CallRecord& r) {
  if (s.logPath.empty()) {
    return;
  }
  std::FILE* f = std::fopen(s.logPath.c_str(), "a");
  if (f == nullptr) {
    return;
  }
  std::fprintf(f, "%s\t%s\t%d\n", r.name.c_str(), EscapeField(Detail(r)).c_str(), r.result);
  std::fclose(f);
}

SessionUser UserOf(State& s, const Session& session) {
  SessionUser user;
  user.name = session.user;
  const User* u = s.catalog.FindUser(session.user);
  user.dictionaryAccess = u != nullptr && u->dictionaryAccess;
  return user;
}

}  // namespace

State& TheState() {
  static State state;
  return state;
}

std::uint32_t NextId() {
  return g_nextId++;
}

ServerLock::ServerLock() {
  while (g_lock.test_and_set(std::memory_order_acquire)) {
  }
}

ServerLock::~ServerLock() {
  const std::chrono::microseconds owed = std::exchange(g_owed, std::chrono::microseconds{0});
  g_lock.clear(std::memory_order_release);
  if (owed.count() > 0) {
    std::this_thread::sleep_for(owed);
  }
}

bool IsKnownCall(std::string_view name) {
  const auto is = [&](const char* known) { return name == LowerCased(known); };
  return std::any_of(std::begin(kV7CallNames), std::end(kV7CallNames), is) ||
         std::any_of(std::begin(kCurrentCallNames), std::end(kCurrentCallNames), is);
}

void CountRoundTrips(State& s, int count) {
  s.roundTrips += count;
  g_owed += s.latency * count;
}

std::string MessageText(const State& s, int code) {
  const auto custom = s.errorTexts.find(code);
  return custom != s.errorTexts.end() ? custom->second : ErrorText(code);
}

CallScope::CallScope(State& s, const char* name) : state_(s) {
  record_.name = name;
  const std::string key = LowerCased(name);
  const int n = ++state_.counts[key];
  for (const InjectedFailure& f : state_.failures) {
    if (f.call == key && f.occurrence == n) {
      injected_ = f.code;
    }
  }
}

CallScope::~CallScope() {
  state_.log.push_back(record_);
  WriteLogLine(state_, record_);
}

// --- Sessions and cursors ---------------------------------------------------

namespace {

// A service name of this database: demo or orcl, with or without .world.
bool OwnService(std::string name) {
  name = UpperCased(name);
  if (name.size() > 6 && name.compare(name.size() - 6, 6, ".WORLD") == 0) {
    name.erase(name.size() - 6);
  }
  return name == "DEMO" || name == "ORCL";
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int ResolveAlias(std::string_view alias) {
  if (alias.empty() || OwnService(std::string(alias))) {
    return 0;
  }
  // Easy Connect: what is no TNS alias and has a port or a service.
  std::string_view rest = alias;
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
  }
  const std::size_t slash = rest.find('/');
  const std::string_view address = rest.substr(0, slash);
  const std::string_view service =
      slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  const std::size_t colon = address.find(':');
  const std::string_view host = address.substr(0, colon);
  const std::string_view port =
      colon == std::string_view::npos ? std::string_view() : address.substr(colon + 1);
  const bool easyConnect = rest.size() != alias.size() || slash != std::string_view::npos ||
                           colon != std::string_view::npos;
  const bool wellFormed = !host.empty() && rest.find('@') == std::string_view::npos &&
                          (colon == std::string_view::npos || AllDigits(port)) &&
                          (slash == std::string_view::npos || !service.empty());
  const std::string hostName = UpperCased(host);
  const bool ownHost = hostName == "LOCALHOST" || hostName == "127.0.0.1";
  if (!wellFormed || (!easyConnect && !ownHost)) {
    return ora::kUnresolvedService;
  }
  if (!ownHost) {
    return ora::kUnknownHost;
  }
  if (colon != std::string_view::npos && std::stoi(std::string(port)) != 1521) {
    return ora::kNoListener;
  }
  if (slash != std::string_view::npos && !OwnService(std::string(service))) {
    return ora::kUnknownService;
  }
  return 0;
}

bool IsAddressError(int code) {
  return code == ora::kUnresolvedService || code == ora::kUnknownHost || code == ora::kNoListener ||
         code == ora::kUnknownService;
}

int OpenSession(State& s, const LogonRequest& request, std::uint32_t* id) {
  if (const int code = ResolveAlias(request.alias); code != 0) {
    return code;
  }
  const std::string name = UpperCased(request.user);
  const std::string given = request.password.value_or("");
  std::string who;
  if (request.external || (request.slashGiven && name.empty() && given.empty())) {
    const User* user = s.catalog.ExternalUser();
    if (user == nullptr) {
      return ora::kLogonDenied;
    }
    who = user->name;
  } else {
    if (name.empty()) {
      return request.slashGiven ? ora::kDefaultUserName : ora::kLogonDenied;
    }
    const User* user = s.catalog.FindUser(name);
    if (user == nullptr || user->external) {
      return ora::kLogonDenied;
    }
    if (!user->password.empty() && given.empty()) {
      return ora::kNullPassword;
    }
    const bool same = request.passwordCaseSensitive
                          ? given == user->password
                          : UpperCased(given) == UpperCased(user->password);
    if (!same) {
      return ora::kLogonDenied;
    }
    who = name;
  }
  *id = NextId();
  s.sessions[*id] = Session{who};
  return 0;
}

void CloseSession(State& s, std::uint32_t id) {
  std::erase_if(s.cursors, [&](const auto& entry) { return entry.second.session == id; });
  s.sessions.erase(id);
}

int OpenCursor(State& s, std::uint32_t session, std::uint32_t* id) {
  if (s.sessions.count(session) == 0) {
    return ora::kNotLoggedOn;
  }
  const auto open = static_cast<std::size_t>(
      std::count_if(s.cursors.begin(), s.cursors.end(),
                    [&](const auto& c) { return c.second.session == session; }));
  if (open >= kMaxOpenCursors) {
    return ora::kMaxCursors;
  }
  *id = NextId();
  s.cursors[*id].session = session;
  return 0;
}

bool CloseCursor(State& s, std::uint32_t id) {
  return s.cursors.erase(id) > 0;
}

Cursor* FindCursor(State& s, std::uint32_t id, int* code) {
  *code = ora::kInvalidCursor;
  const auto at = s.cursors.find(id);
  if (at == s.cursors.end()) {
    return nullptr;
  }
  if (s.sessions.count(at->second.session) == 0) {
    *code = ora::kNotLoggedOn;
    return nullptr;
  }
  return &at->second;
}

int ParseOnCursor(State& s, Cursor& cursor, std::string sql, bool describe, std::size_t* offset) {
  cursor = Cursor{cursor.session, true, std::move(sql), {}, {}, false, false, false, {}, 0};
  if (!describe) {
    return 0;
  }
  const SessionUser user = UserOf(s, s.sessions[cursor.session]);
  return Guarded(
      [&] {
        Statement statement = ParseStatement(cursor.sql);
        Engine engine(s.catalog, user, &s.planOverride);
        cursor.width = engine.Describe(statement);
      },
      *offset);
}

int ExecuteCursor(State& s, Cursor& cursor, std::size_t* offset, long* rows) {
  cursor.executed = false;
  cursor.result = ResultSet();
  if (!cursor.hasSql) {
    return ora::kNoStatementParsed;
  }
  const SessionUser user = UserOf(s, s.sessions[cursor.session]);
  const int code = Guarded(
      [&] {
        Statement statement = ParseStatement(cursor.sql);
        Engine engine(s.catalog, user, &s.planOverride);
        Outcome outcome = engine.Execute(statement);
        cursor.isQuery = outcome.isQuery;
        cursor.width = outcome.isQuery ? outcome.result.labels.size() : 0;
        for (const auto& [position, define] : cursor.defines) {
          if (static_cast<std::size_t>(position) > *cursor.width) {
            Fail(ora::kNotInSelectList);
          }
        }
        cursor.result = std::move(outcome.result);
        *rows = outcome.rowsProcessed;
        NoteSchemaChange(s, statement, user.name, cursor.sql);
      },
      *offset);
  if (code != 0) {
    return code;
  }
  cursor.executed = true;
  cursor.exhausted = false;
  cursor.next = 0;
  return 0;
}

Outcome RunAs(State& s, std::string_view user, std::string_view sql) {
  const User* u = s.catalog.FindUser(UpperCased(user));
  if (u == nullptr) {
    Fail(ora::kUserNotFound);
  }
  SessionUser who{u->name, u->dictionaryAccess};
  Statement statement = ParseStatement(sql);
  Engine engine(s.catalog, who, &s.planOverride);
  Outcome outcome = engine.Execute(statement);
  NoteSchemaChange(s, statement, who.name, sql);
  return outcome;
}

}  // namespace kestrin::sim

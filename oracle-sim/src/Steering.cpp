// The steering interface of OracleSim.h: resetting the server, injecting
// failures, counting handles and round trips, setting the latency,
// overriding plans, reading the call log, and changing or querying the
// demo database from a test.
#include <algorithm>

#include "Errors.h"
#include "ServerState.h"

namespace kestrin::sim {

void Reset() {
  ServerLock lock;
  TheState() = State();
}

void InjectFailure(std::string_view call, int occurrence, int code) {
  ServerLock lock;
  TheState().failures.push_back({LowerCased(call), occurrence, code});
}

void InjectFetchSkip(int fetchOccurrence) {
  InjectFailure("ofetch", fetchOccurrence, 2);
}

void SetOerhmsFails(bool fails) {
  ServerLock lock;
  TheState().oerhmsFails = fails;
}

HandleCounts LiveHandles() {
  ServerLock lock;
  return CountHandles(TheState());
}

long RoundTrips() {
  ServerLock lock;
  return TheState().roundTrips;
}

void SetLatency(std::chrono::microseconds perRoundTrip) {
  ServerLock lock;
  TheState().latency = std::max(perRoundTrip, std::chrono::microseconds{0});
}

std::chrono::microseconds Latency() {
  ServerLock lock;
  return TheState().latency;
}

void SetPlanOverride(std::vector<PlanRow> rows) {
  ServerLock lock;
  std::vector<PlanStep> steps;
  for (PlanRow& row : rows) {
    PlanStep step;
    step.operation = std::move(row.operation);
    step.options = std::move(row.options);
    step.objectOwner = std::move(row.objectOwner);
    step.objectName = std::move(row.objectName);
    step.id = static_cast<int>(row.id);
    step.parentId = row.parentId;
    step.position = row.position;
    step.optimizer = std::move(row.optimizer);
    steps.push_back(std::move(step));
  }
  TheState().planOverride = std::move(steps);
}

std::vector<CallRecord> CallLog() {
  ServerLock lock;
  return TheState().log;
}

void ClearCallLog() {
  ServerLock lock;
  TheState().log.clear();
}

namespace {

int Guard(auto body) {
  std::size_t offset = 0;
  return Guarded(body, offset);
}

}  // namespace

int AddUser(std::string_view name, std::string_view password, bool dictionaryAccess) {
  ServerLock lock;
  TheState().catalog.AddUser({UpperCased(name), std::string(password), dictionaryAccess});
  return 0;
}

int SetIdentifiedExternally(std::string_view user, bool external) {
  ServerLock lock;
  User* found = TheState().catalog.FindUser(UpperCased(user));
  if (found == nullptr) {
    return ora::kUserNotFound;
  }
  found->external = external;
  return 0;
}

int RemoveUser(std::string_view name) {
  ServerLock lock;
  return TheState().catalog.RemoveUser(UpperCased(name)) ? 0 : ora::kUserNotFound;
}

int SetDictionaryAccess(std::string_view user, bool granted) {
  ServerLock lock;
  User* u = TheState().catalog.FindUser(UpperCased(user));
  if (u == nullptr) {
    return ora::kUserNotFound;
  }
  u->dictionaryAccess = granted;
  return 0;
}

int MarkIndexAnalyzed(std::string_view owner, std::string_view index, std::optional<SimDate> when) {
  ServerLock lock;
  Index* i = TheState().catalog.FindIndex(UpperCased(owner), UpperCased(index));
  if (i == nullptr) {
    return ora::kIndexNotFound;
  }
  if (!when) {
    i->analyzed.reset();
    return 0;
  }
  const CivilTime civil{when->year, when->month, when->day, when->hour, when->minute, when->second};
  if (!IsValidCivil(civil)) {
    return ora::kDateNotValid;
  }
  i->analyzed = MakeDate(civil);
  return 0;
}

int AddTable(std::string_view owner, std::string_view table,
             const std::vector<NewColumn>& columns) {
  ServerLock lock;
  Catalog& c = TheState().catalog;
  return Guard([&] {
    Table t;
    t.owner = UpperCased(owner);
    t.name = UpperCased(table);
    if (c.FindUser(t.owner) == nullptr) {
      Fail(ora::kUserNotFound);
    }
    if (c.NameInUse(t.owner, t.name)) {
      Fail(ora::kNameInUse);
    }
    for (const NewColumn& column : columns) {
      const std::string name = UpperCased(column.name);
      if (t.ColumnIndex(name) >= 0) {
        Fail(ora::kDuplicateColumn);
      }
      t.columns.push_back({name, ParseColumnType(column.type), false});
    }
    c.AddTable(std::move(t));
  });
}

int AddIndex(std::string_view owner, std::string_view index, std::string_view table,
             const std::vector<std::string>& columns, bool unique) {
  ServerLock lock;
  Catalog& c = TheState().catalog;
  return Guard([&] {
    Index i;
    i.owner = UpperCased(owner);
    i.name = UpperCased(index);
    i.tableOwner = i.owner;
    i.tableName = UpperCased(table);
    i.unique = unique;
    const Table* t = c.FindTable(i.tableOwner, i.tableName);
    if (t == nullptr) {
      Fail(ora::kTableNotFound);
    }
    if (c.NameInUse(i.owner, i.name)) {
      Fail(ora::kNameInUse);
    }
    for (const std::string& column : columns) {
      i.columns.push_back(UpperCased(column));
      if (t->ColumnIndex(i.columns.back()) < 0) {
        Fail(ora::kInvalidColumn);
      }
    }
    c.AddIndex(std::move(i));
  });
}

int Execute(std::string_view user, std::string_view sql) {
  ServerLock lock;
  return Guard([&] { RunAs(TheState(), user, sql); });
}

std::vector<std::vector<std::string>> QueryRows(std::string_view user, std::string_view sql,
                                                int* error) {
  ServerLock lock;
  std::vector<std::vector<std::string>> rows;
  const int code = Guard([&] {
    const Outcome outcome = RunAs(TheState(), user, sql);
    for (const Row& row : outcome.result.rows) {
      std::vector<std::string> texts;
      for (const Value& v : row) {
        texts.push_back(ToText(v).value_or(""));
      }
      rows.push_back(std::move(texts));
    }
  });
  if (error != nullptr) {
    *error = code;
  }
  if (code != 0) {
    rows.clear();
  }
  return rows;
}

void SetOerhmsText(int code, std::string_view text) {
  ServerLock lock;
  TheState().errorTexts[code] = std::string(text);
}

}  // namespace kestrin::sim

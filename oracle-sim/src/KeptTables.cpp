#include "KeptTables.h"

#include <cstdio>
#include <fstream>

#include "Parser.h"

namespace kestrin::sim {

namespace {

void WriteKeptTables(const State& s) {
  if (s.statePath.empty()) {
    return;
  }
  const std::string temporary = s.statePath + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      return;
    }
    for (const KeptTable& t : s.keptTables) {
      out << t.owner << '\t' << t.name << '\t' << EscapeField(t.definition) << '\n';
    }
    if (!out) {
      std::remove(temporary.c_str());
      return;
    }
  }
  std::remove(s.statePath.c_str());  // rename does not replace a file on Windows
  std::rename(temporary.c_str(), s.statePath.c_str());
}

void Replay(State& s, const std::string& owner, const std::string& definition) {
  std::size_t offset = 0;
  Guarded([&] { RunAs(s, owner, definition); }, offset);
}

}  // namespace

std::string PlanTableDefinition(std::string_view table) {
  return "CREATE TABLE " + std::string(table) +
         " (statement_id VARCHAR2(30), timestamp DATE, remarks VARCHAR2(80), "
         "operation VARCHAR2(30), options VARCHAR2(30), object_node VARCHAR2(128), "
         "object_owner VARCHAR2(30), object_name VARCHAR2(30), object_instance NUMERIC, "
         "object_type VARCHAR2(30), optimizer VARCHAR2(255), search_columns NUMERIC, "
         "id NUMERIC, parent_id NUMERIC, position NUMERIC, cost NUMERIC, cardinality NUMERIC, "
         "bytes NUMERIC, other_tag VARCHAR2(255), other LONG)";
}

void CreatePlanTables(State& s, std::string_view list) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) {
      end = list.size();
    }
    std::string entry(list.substr(start, end - start));
    std::erase_if(entry, [](char c) { return c == ' ' || c == '\t'; });
    const std::size_t dot = entry.find('.');
    const std::string user = UpperCased(entry.substr(0, dot));
    const std::string table = dot == std::string::npos ? "PLAN_TABLE" : entry.substr(dot + 1);
    if (!user.empty() && !table.empty()) {
      Replay(s, user, PlanTableDefinition(table));
    }
    start = end + 1;
  }
}

void KeepTablesIn(State& s, const std::string& path) {
  s.statePath.clear();  // replaying must not write the file it reads
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) {
      continue;
    }
    const std::string owner = line.substr(0, first);
    const std::string definition = UnescapeField(line.substr(second + 1));
    Replay(s, owner, definition);
    // Kept also when it was there already (a plan table made at start).
    std::size_t offset = 0;
    Guarded([&] { NoteSchemaChange(s, ParseStatement(definition), owner, definition); }, offset);
  }
  s.statePath = path;
  WriteKeptTables(s);
}

void NoteSchemaChange(State& s, const Statement& statement, const std::string& user,
                      std::string_view sql) {
  const auto* create = std::get_if<CreateTableStmt>(&statement.body);
  const auto* drop = std::get_if<DropStmt>(&statement.body);
  if (create == nullptr && (drop == nullptr || drop->index)) {
    return;
  }
  const TableRef& ref = create != nullptr ? create->table : drop->object;
  const std::string owner = ref.owner.empty() ? user : ref.owner;
  std::erase_if(s.keptTables,
                [&](const KeptTable& t) { return t.owner == owner && t.name == ref.name; });
  if (create != nullptr && s.catalog.FindTable(owner, ref.name) != nullptr) {
    s.keptTables.push_back({owner, ref.name, std::string(sql)});
  }
  WriteKeptTables(s);
}

std::string EscapeField(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapeField(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

}  // namespace kestrin::sim

// The demo's tables that outlive a process: with KESTRIN_SIM_STATE set, the
// simulator keeps in that file the CREATE TABLE statements of the tables
// created through SQL and not dropped since, and creates them again (empty)
// when a process starts; with KESTRIN_SIM_PLAN_TABLE it starts with a plan
// table in the schemas named. So each run of the console host can find the
// plan table an earlier run left.
#pragma once

#include <string>
#include <string_view>

#include "Ast.h"
#include "ServerState.h"

namespace kestrin::sim {

// The CREATE TABLE statement of a plan table with Oracle's columns, for the
// named table.
std::string PlanTableDefinition(std::string_view table);

// Creates the tables KESTRIN_SIM_PLAN_TABLE names: entries `user` (the
// user's PLAN_TABLE) or `user.table`, joined by commas. Entries that name no
// user, and tables that exist, are passed over.
void CreatePlanTables(State& s, std::string_view list);

// Makes `path` the file of kept tables: creates the tables it lists and
// keeps it up to date from now on. A file that does not exist yet is
// started empty; lines that cannot be read are passed over.
void KeepTablesIn(State& s, const std::string& path);

// After a statement ran as `user`: a CREATE TABLE is added to the kept
// tables, a DROP TABLE removes one, and the file is written again.
void NoteSchemaChange(State& s, const Statement& statement, const std::string& user,
                      std::string_view sql);

// The log's and the file's escapes: tab, line feed, carriage return and
// backslash as \t, \n, \r, \\.
std::string EscapeField(std::string_view text);
std::string UnescapeField(std::string_view text);

}  // namespace kestrin::sim

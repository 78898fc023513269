// Runs statements for one user against the catalog: queries into result
// sets, DML and DDL into the catalog, EXPLAIN PLAN into a plan table. Each
// kind of statement has a function of its own: queries and DML in
// Statements.cpp, CREATE and DROP in SchemaStatements.cpp, EXPLAIN PLAN in
// ExplainPlan.cpp. Failures are raised as SqlError; a statement that fails
// leaves the catalog as it was.
#pragma once

#include <optional>
#include <vector>

#include "Ast.h"
#include "Binder.h"
#include "Catalog.h"
#include "Executor.h"
#include "Planner.h"

namespace kestrin::sim {

struct Outcome {
  bool isQuery = false;
  ResultSet result;
  long rowsProcessed = 0;
};

class Engine {
 public:
  // planOverride, when it holds a plan, is what the next EXPLAIN PLAN stores
  // in place of the planner's; it is then emptied.
  Engine(Catalog& catalog, SessionUser user, std::optional<std::vector<PlanStep>>* planOverride)
      : catalog_(catalog), user_(std::move(user)), planOverride_(planOverride) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // What a parse checks of a statement: for a query the width of its
  // select list is returned, for anything else 0.
  std::size_t Describe(Statement& statement);

  // Runs the statement: a query's rows, or the rows an INSERT, UPDATE or
  // DELETE processed.
  Outcome Execute(Statement& statement);

 private:
  // The schema an object reference names: its owner, or the user's own.
  std::string OwnerOf(const TableRef& ref) const;

  Outcome Select(SelectStmt& select, Executor& executor);
  Outcome Insert(InsertStmt& insert, Executor& executor);
  Outcome Update(UpdateStmt& update, Executor& executor);
  Outcome Delete(DeleteStmt& del, Executor& executor);
  Outcome CreateTable(const CreateTableStmt& create);
  Outcome CreateIndex(const CreateIndexStmt& create);
  Outcome Drop(const DropStmt& drop);
  Outcome Explain(ExplainStmt& explain, const Executor& executor);

  Catalog& catalog_;
  SessionUser user_;
  std::optional<std::vector<PlanStep>>* planOverride_;
};

}  // namespace kestrin::sim

// The statements that read and change rows: the dispatch of every kind of
// statement, queries, INSERT, UPDATE and DELETE.
#include <utility>

#include "Engine.h"
#include "Errors.h"
#include "RowChanges.h"

namespace kestrin::sim {

std::size_t Engine::Describe(Statement& statement) {
  if (auto* select = std::get_if<SelectStmt>(&statement.body)) {
    BindStatement(statement, catalog_, user_);
    return select->query->labels.size();
  }
  if (std::holds_alternative<InsertStmt>(statement.body) ||
      std::holds_alternative<UpdateStmt>(statement.body) ||
      std::holds_alternative<DeleteStmt>(statement.body)) {
    BindStatement(statement, catalog_, user_);
  }
  return 0;
}

Outcome Engine::Execute(Statement& statement) {
  Executor executor(catalog_, user_);
  if (auto* select = std::get_if<SelectStmt>(&statement.body)) {
    BindStatement(statement, catalog_, user_);
    return Select(*select, executor);
  }
  if (auto* insert = std::get_if<InsertStmt>(&statement.body)) {
    BindStatement(statement, catalog_, user_);
    return Insert(*insert, executor);
  }
  if (auto* update = std::get_if<UpdateStmt>(&statement.body)) {
    BindStatement(statement, catalog_, user_);
    return Update(*update, executor);
  }
  if (auto* del = std::get_if<DeleteStmt>(&statement.body)) {
    BindStatement(statement, catalog_, user_);
    return Delete(*del, executor);
  }
  if (const auto* create = std::get_if<CreateTableStmt>(&statement.body)) {
    return CreateTable(*create);
  }
  if (const auto* create = std::get_if<CreateIndexStmt>(&statement.body)) {
    return CreateIndex(*create);
  }
  if (const auto* drop = std::get_if<DropStmt>(&statement.body)) {
    return Drop(*drop);
  }
  if (auto* explain = std::get_if<ExplainStmt>(&statement.body)) {
    return Explain(*explain, executor);
  }
  return {};  // COMMIT and ROLLBACK: every statement is committed at once
}

std::string Engine::OwnerOf(const TableRef& ref) const {
  return ref.owner.empty() ? user_.name : ref.owner;
}

Outcome Engine::Select(SelectStmt& select, Executor& executor) {
  Outcome outcome;
  outcome.isQuery = true;
  outcome.result = executor.RunQuery(*select.query, nullptr);
  return outcome;
}

Outcome Engine::Insert(InsertStmt& insert, Executor& executor) {
  Table& table = *insert.target.table;
  std::vector<Row> values;
  if (insert.query) {
    values = executor.RunQuery(*insert.query, nullptr).rows;
  } else {
    Row row;
    RowContext none;
    for (const ExprPtr& e : insert.values) {
      row.push_back(executor.Eval(*e, none));
    }
    values.push_back(std::move(row));
  }
  std::vector<Row> rows;
  for (const Row& given : values) {
    Row row(table.columns.size());
    for (std::size_t k = 0; k < given.size(); ++k) {
      const auto column = static_cast<std::size_t>(insert.targetColumns[k]);
      row[column] = given[k];
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      row[c] = StoreValue(table.columns[c], row[c]);
    }
    rows.push_back(std::move(row));
  }
  ChangeRows(catalog_, table, [&](std::vector<Row>& stored) {
    stored.insert(stored.end(), rows.begin(), rows.end());
  });
  Outcome outcome;
  outcome.rowsProcessed = static_cast<long>(rows.size());
  return outcome;
}

Outcome Engine::Update(UpdateStmt& update, Executor& executor) {
  Table& table = *update.block.sources[0].table;
  std::vector<std::pair<std::size_t, Row>> changes;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    std::vector<const Row*> current{&table.rows[i]};
    RowContext ctx;
    ctx.rows = &current;
    if (update.block.where && executor.Test(*update.block.where, ctx) != Tri::True) {
      continue;
    }
    Row row = table.rows[i];
    for (std::size_t k = 0; k < update.values.size(); ++k) {
      const auto column = static_cast<std::size_t>(update.targetColumns[k]);
      row[column] = StoreValue(table.columns[column], executor.Eval(*update.values[k], ctx));
    }
    changes.emplace_back(i, std::move(row));
  }
  ChangeRows(catalog_, table, [&](std::vector<Row>& stored) {
    for (auto& [at, row] : changes) {
      stored[at] = std::move(row);
    }
  });
  Outcome outcome;
  outcome.rowsProcessed = static_cast<long>(changes.size());
  return outcome;
}

Outcome Engine::Delete(DeleteStmt& del, Executor& executor) {
  Table& table = *del.block.sources[0].table;
  std::vector<bool> doomed(table.rows.size(), false);
  long count = 0;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    std::vector<const Row*> current{&table.rows[i]};
    RowContext ctx;
    ctx.rows = &current;
    if (!del.block.where || executor.Test(*del.block.where, ctx) == Tri::True) {
      doomed[i] = true;
      ++count;
    }
  }
  std::vector<Row> kept;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    if (!doomed[i]) {
      kept.push_back(std::move(table.rows[i]));
    }
  }
  table.rows = std::move(kept);
  Outcome outcome;
  outcome.rowsProcessed = count;
  return outcome;
}

}  // namespace kestrin::sim

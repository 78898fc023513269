// EXPLAIN PLAN: the planner's rows (or the plan a test set in their place)
// stored in the plan table the statement names.
#include "Engine.h"
#include "Errors.h"
#include "RowChanges.h"

namespace kestrin::sim {

namespace {

// The columns a plan table must have.
constexpr const char* kPlanColumns[] = {
    "STATEMENT_ID", "TIMESTAMP",      "REMARKS",     "OPERATION",       "OPTIONS",
    "OBJECT_NODE",  "OBJECT_OWNER",   "OBJECT_NAME", "OBJECT_INSTANCE", "OBJECT_TYPE",
    "OPTIMIZER",    "SEARCH_COLUMNS", "ID",          "PARENT_ID",       "POSITION",
    "COST",         "CARDINALITY",    "BYTES",       "OTHER_TAG",       "OTHER",
};

Value OptionalNumber(const std::optional<long>& n) {
  return n ? Value::Number(static_cast<double>(*n)) : Value();
}

}  // namespace

Outcome Engine::Explain(ExplainStmt& explain, const Executor& executor) {
  TableRef into = explain.into;
  if (into.name.empty()) {
    into.name = "PLAN_TABLE";
  }
  Table* plan = catalog_.FindTable(OwnerOf(into), into.name);
  if (plan == nullptr) {
    Fail(ora::kTableNotFound, into.offset);
  }
  for (const char* column : kPlanColumns) {
    if (plan->ColumnIndex(column) < 0) {
      Fail(ora::kInvalidColumn);
    }
  }
  std::vector<PlanStep> steps;
  if (planOverride_ != nullptr && planOverride_->has_value()) {
    steps = std::move(**planOverride_);
    planOverride_->reset();
  } else {
    BindStatement(*explain.inner, catalog_, user_);
    steps = PlanStatement(catalog_, *explain.inner);
  }
  std::vector<Row> rows;
  for (const PlanStep& step : steps) {
    Row row(plan->columns.size());
    auto set = [&](const char* column, Value v) {
      const auto at = static_cast<std::size_t>(plan->ColumnIndex(column));
      row[at] = std::move(v);
    };
    set("STATEMENT_ID", explain.statementId ? Value::Text(*explain.statementId) : Value());
    set("TIMESTAMP", Value::Date(executor.now()));
    set("OPERATION", Value::Text(step.operation));
    set("OPTIONS", Value::Text(step.options));
    set("OBJECT_OWNER", Value::Text(step.objectOwner));
    set("OBJECT_NAME", Value::Text(step.objectName));
    set("OBJECT_INSTANCE", OptionalNumber(step.objectInstance));
    set("OBJECT_TYPE", Value::Text(step.objectType));
    set("OPTIMIZER", Value::Text(step.optimizer));
    set("SEARCH_COLUMNS", OptionalNumber(step.searchColumns));
    set("ID", Value::Number(step.id));
    set("PARENT_ID", OptionalNumber(step.parentId));
    set("POSITION", OptionalNumber(step.position));
    set("COST", OptionalNumber(step.cost));
    set("CARDINALITY", OptionalNumber(step.cardinality));
    set("BYTES", OptionalNumber(step.bytes));
    for (std::size_t c = 0; c < row.size(); ++c) {
      row[c] = StoreValue(plan->columns[c], row[c]);
    }
    rows.push_back(std::move(row));
  }
  ChangeRows(catalog_, *plan, [&](std::vector<Row>& stored) {
    stored.insert(stored.end(), rows.begin(), rows.end());
  });
  return {};
}

}  // namespace kestrin::sim

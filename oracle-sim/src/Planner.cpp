#include "Planner.h"

#include "Hints.h"
#include "PlanTree.h"
#include "QueryPlanner.h"

namespace kestrin::sim {

namespace {

// The block whose hint speaks for the statement: its first.
const SelectBlock& FirstBlock(const Query& q) {
  return q.block ? *q.block : FirstBlock(*q.left);
}

NodePtr Root(const char* operation, NodePtr child) {
  NodePtr root = MakeNode(operation);
  if (child) {
    root->children.push_back(std::move(child));
  }
  return root;
}

// UPDATE or DELETE: the step that changes the table, over the rows it
// changes and, for UPDATE, the subqueries of its SET list.
NodePtr Change(QueryPlanner& planner, const char* operation, const SelectBlock& block,
               const std::vector<const Expr*>& values) {
  NodePtr node = MakeNode(operation);
  node->objectOwner = block.sources[0].owner;
  node->objectName = block.sources[0].name;
  node->children.push_back(planner.PlanChangedRows(block, values));
  for (const Expr* value : values) {
    std::vector<const Expr*> subqueries;
    QueryPlanner::Subqueries(*value, subqueries);
    for (const Expr* e : subqueries) {
      node->children.push_back(planner.PlanQuery(*e->query).node);
    }
  }
  return node;
}

}  // namespace

std::vector<PlanStep> PlanStatement(const Catalog& catalog, const Statement& statement) {
  QueryPlanner planner(catalog);
  NodePtr root;
  std::string hint;
  if (const auto* select = std::get_if<SelectStmt>(&statement.body)) {
    root = Root("SELECT STATEMENT", planner.PlanQuery(*select->query).node);
    hint = FirstBlock(*select->query).hint;
  } else if (const auto* insert = std::get_if<InsertStmt>(&statement.body)) {
    root =
        Root("INSERT STATEMENT", insert->query ? planner.PlanQuery(*insert->query).node : nullptr);
    if (insert->query) {
      hint = FirstBlock(*insert->query).hint;
    }
  } else if (const auto* update = std::get_if<UpdateStmt>(&statement.body)) {
    std::vector<const Expr*> values;
    for (const SetItem& item : update->set) {
      values.push_back(item.value.get());
    }
    root = Root("UPDATE STATEMENT", Change(planner, "UPDATE", update->block, values));
    hint = update->block.hint;
  } else if (const auto* del = std::get_if<DeleteStmt>(&statement.body)) {
    root = Root("DELETE STATEMENT", Change(planner, "DELETE", del->block, {}));
    hint = del->block.hint;
  } else {
    root = MakeNode("SELECT STATEMENT");
  }
  // The server runs the rule-based optimizer (OPTIMIZER_MODE = RULE); a
  // RULE hint is shown as what chose it.
  return LayOut(*root, ParseHints(hint).rule ? "HINT: RULE" : "RULE");
}

}  // namespace kestrin::sim

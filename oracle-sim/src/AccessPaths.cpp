// The access path of one relation: the conditions an index can serve, the
// index the rule-based ranking (or a hint) picks, its scan (UNIQUE, RANGE,
// FULL, either way; an INLIST ITERATOR over it for a list of values) with
// the table's rows by ROWID unless the index holds every column needed; the
// AND-EQUAL merge of single-column indexes; or a full scan of the table, the
// dictionary view or the view. And the paths that replace a full scan of a
// lone table: OR expansion, MIN/MAX at an index's end, and a full index scan
// for ORDER BY.
#include <algorithm>

#include "Binder.h"
#include "QueryPlanner.h"

namespace kestrin::sim {

namespace {

CompareOp Flipped(CompareOp op) {
  switch (op) {
    case CompareOp::Lt:
      return CompareOp::Gt;
    case CompareOp::Le:
      return CompareOp::Ge;
    case CompareOp::Gt:
      return CompareOp::Lt;
    case CompareOp::Ge:
      return CompareOp::Le;
    default:
      return op;
  }
}

KeyPredicate Predicate(int column, CompareOp op) {
  KeyPredicate p;
  p.column = column;
  p.equality = op == CompareOp::Eq;
  p.lower = op == CompareOp::Gt || op == CompareOp::Ge;
  p.upper = op == CompareOp::Lt || op == CompareOp::Le;
  return p;
}

void Disjuncts(const Expr& e, std::vector<const Expr*>& out) {
  if (e.kind == ExprKind::Or) {
    Disjuncts(*e.args[0], out);
    Disjuncts(*e.args[1], out);
  } else {
    out.push_back(&e);
  }
}

void Conjuncts(const Expr& e, std::vector<const Expr*>& out) {
  if (e.kind == ExprKind::And) {
    Conjuncts(*e.args[0], out);
    Conjuncts(*e.args[1], out);
  } else {
    out.push_back(&e);
  }
}

// The canonical text of a column of a FROM entry, as Canonical() gives it
// for a reference to that column in the entry's block.
std::string ColumnKey(std::size_t source, int column) {
  Expr e;
  e.kind = ExprKind::Column;
  e.source = static_cast<int>(source);
  e.column = column;
  return Canonical(e);
}

NodePtr TableNode(const BoundSource& s, const char* options) {
  NodePtr node = MakeNode("TABLE ACCESS", options);
  node->objectOwner = s.owner;
  node->objectName = s.name;
  node->instance = s.instance;
  node->analyzed = s.table != nullptr && s.table->analyzed.has_value();
  return node;
}

}  // namespace

std::vector<KeyPredicate> QueryPlanner::KeyPredicates(
    const JoinProblem& p, std::size_t relation, const std::vector<bool>& placed,
    const std::vector<const Condition*>& usable) const {
  std::vector<KeyPredicate> out;
  // The column of the relation an expression is, or -1.
  auto columnOf = [&](const Expr& e, const SelectBlock* block) {
    const auto at = p.Resolve(e, block);
    return at && at->relation == relation ? at->column : -1;
  };
  auto known = [&](const Expr& e, const SelectBlock* block) {
    return p.Known(e, block, relation, placed);
  };
  for (const Condition* condition : usable) {
    if (condition->pushed) {
      if (condition->outer.relation == relation) {
        out.push_back(Predicate(condition->outer.column, CompareOp::Eq));
      }
      continue;
    }
    if (condition->semiJoin) {
      const RelationColumn& outer = condition->outer;
      const RelationColumn& inner = condition->inner;
      if (outer.relation == relation && placed[inner.relation]) {
        out.push_back(Predicate(outer.column, CompareOp::Eq));
      } else if (inner.relation == relation && placed[outer.relation]) {
        out.push_back(Predicate(inner.column, CompareOp::Eq));
      }
      continue;
    }
    const Expr* c = condition->expr;
    const SelectBlock* block = condition->block;
    switch (c->kind) {
      case ExprKind::Compare: {
        if (c->compare == CompareOp::Ne) {
          break;
        }
        const int left = columnOf(*c->args[0], block);
        if (c->query) {
          if (left >= 0 && !c->correlated) {
            out.push_back(Predicate(left, c->compare));
          }
          break;
        }
        const int right = columnOf(*c->args[1], block);
        if (left >= 0 && known(*c->args[1], block)) {
          out.push_back(Predicate(left, c->compare));
        } else if (right >= 0 && known(*c->args[0], block)) {
          out.push_back(Predicate(right, Flipped(c->compare)));
        }
        break;
      }
      case ExprKind::Between: {
        const int column = columnOf(*c->args[0], block);
        if (!c->negated && column >= 0 && known(*c->args[1], block) && known(*c->args[2], block)) {
          out.push_back({column, false, false, true, true});
        }
        break;
      }
      case ExprKind::Like: {
        // A pattern that does not start with a wildcard bounds a range; a
        // bind variable may be one.
        const int column = columnOf(*c->args[0], block);
        const Expr& pattern = *c->args[1];
        const bool literal = pattern.kind == ExprKind::Literal &&
                             pattern.literal.kind() == Value::Kind::Text &&
                             pattern.literal.text()[0] != '%' && pattern.literal.text()[0] != '_';
        if (!c->negated && column >= 0 && (literal || pattern.kind == ExprKind::Bind)) {
          out.push_back({column, false, false, true, true});
        }
        break;
      }
      case ExprKind::InList: {
        const int column = columnOf(*c->args[0], block);
        const bool allKnown = std::all_of(c->args.begin() + 1, c->args.end(),
                                          [&](const ExprPtr& item) { return known(*item, block); });
        if (!c->negated && column >= 0 && allKnown) {
          KeyPredicate key = Predicate(column, CompareOp::Eq);
          key.inList = c->args.size() > 2;
          key.equality = !key.inList;
          out.push_back(key);
        }
        break;
      }
      case ExprKind::Or: {
        // ORs of equalities on one column are an IN list.
        std::vector<const Expr*> parts;
        Disjuncts(*c, parts);
        int column = -1;
        for (const Expr* part : parts) {
          if (part->kind != ExprKind::Compare || part->compare != CompareOp::Eq || part->query) {
            column = -1;
            break;
          }
          int at = columnOf(*part->args[0], block);
          if (at < 0 || !known(*part->args[1], block)) {
            at = known(*part->args[0], block) ? columnOf(*part->args[1], block) : -1;
          }
          if (at < 0 || (column >= 0 && at != column)) {
            column = -1;
            break;
          }
          column = at;
        }
        if (column >= 0) {
          KeyPredicate key = Predicate(column, CompareOp::Eq);
          key.inList = true;
          key.equality = false;
          out.push_back(key);
        }
        break;
      }
      default:
        break;
    }
  }
  return out;
}

Access QueryPlanner::FullScan(const JoinProblem& p, std::size_t relation) {
  const BoundSource& s = p.relations[relation].Source();
  Access access;
  if (s.query != nullptr) {
    // The join order's search asks for each relation's path many times; a
    // view is planned once.
    auto at = viewPlans_.find(s.query);
    if (at == viewPlans_.end()) {
      at = viewPlans_.emplace(s.query, PlanQuery(*s.query).node).first;
    }
    NodePtr rows = Clone(*at->second);
    if (p.relations[relation].unnested != nullptr &&
        !(rows->operation == "SORT" && rows->options == "UNIQUE")) {
      rows = Over("SORT", "UNIQUE", std::move(rows));  // an IN subquery's rows, made distinct
    }
    access.node = Over("VIEW", "", std::move(rows));
    access.node->objectOwner = s.owner;  // a named view's, or VW_NSO_n's
    access.node->objectName = s.name;
    return access;
  }
  if (s.table == nullptr && s.view != ViewKind::Dual) {
    // A dictionary view reads the dictionary's own tables.
    NodePtr base = MakeNode("TABLE ACCESS", "FULL");
    base->objectOwner = "SYS";
    base->objectName = s.view == ViewKind::DbaIndColumns
                           ? "ICOL$"
                           : (s.view == ViewKind::DbaIndexes ? "IND$" : "TAB$");
    access.node = Over("VIEW", "", std::move(base));
    access.node->objectOwner = s.owner;
    access.node->objectName = s.name;
    return access;
  }
  access.node = TableNode(s, "FULL");
  return access;
}

Access QueryPlanner::IndexPath(const JoinProblem& p, std::size_t relation, const Index& index,
                               const std::vector<KeyPredicate>& predicates, int rank, int equal,
                               bool range, bool fullIndexScan, IndexDirection direction) {
  const Relation& r = p.relations[relation];
  const BoundSource& s = r.Source();
  const bool unique = rank == kRankUniqueKey;
  Access access;
  access.rank = rank;
  NodePtr scan =
      MakeNode("INDEX", fullIndexScan ? "FULL SCAN" : (unique ? "UNIQUE SCAN" : "RANGE SCAN"));
  scan->objectOwner = index.owner;
  scan->objectName = index.name;
  scan->objectType = index.unique ? "UNIQUE" : "NON-UNIQUE";
  scan->analyzed = index.analyzed.has_value();
  scan->searchColumns = fullIndexScan ? 0 : equal + (range && !unique ? 1 : 0);
  PlanNode* scanNode = scan.get();

  bool inList = false;
  std::set<int> indexed;
  std::vector<int> columns;
  for (const std::string& name : index.columns) {
    columns.push_back(s.table->ColumnIndex(name));
    indexed.insert(columns.back());
  }
  for (int i = 0; i < equal; ++i) {
    const int column = columns[static_cast<std::size_t>(i)];
    const bool plain = std::any_of(predicates.begin(), predicates.end(),
                                   [&](const auto& k) { return k.column == column && k.equality; });
    if (!plain) {
      inList = true;
    } else if (r.block == p.top) {
      access.order.constants.insert(ColumnKey(r.source, column));
    }
  }
  const std::set<int> needed = p.Needed(relation);
  const bool indexOnly =
      std::includes(indexed.begin(), indexed.end(), needed.begin(), needed.end());
  access.node =
      indexOnly ? std::move(scan) : Over("TABLE ACCESS", "BY INDEX ROWID", std::move(scan));
  if (!indexOnly) {
    access.node->objectOwner = s.owner;
    access.node->objectName = s.name;
    access.node->instance = s.instance;
    access.node->analyzed = s.table->analyzed.has_value();
  }
  if (inList) {
    access.node = Over("INLIST ITERATOR", "", std::move(access.node));
  }
  // The rows come in the index's order (a list of values is read value by
  // value, so not for an IN list).
  if (r.block == p.top && !inList) {
    for (int column : columns) {
      access.order.keys.push_back(ColumnKey(r.source, column));
    }
    if (!unique && direction == IndexDirection::Any) {
      access.order.reversible = scanNode;
    }
  } else {
    access.order.constants.clear();
  }
  // INDEX_DESC: the index is read from its highest key down (a unique scan
  // reads one key, which has no direction).
  if (direction == IndexDirection::Descending && !unique) {
    scanNode->options += " DESCENDING";
    access.order.descending = true;
  }
  return access;
}

Access QueryPlanner::AccessPath(const JoinProblem& p, std::size_t relation,
                                const std::vector<bool>& placed,
                                const std::vector<const Condition*>& usable) {
  const Relation& r = p.relations[relation];
  const BoundSource& s = r.Source();
  if (s.table == nullptr || r.hints.Full(s.alias)) {
    return FullScan(p, relation);
  }
  // RBO path 1: ROWID = a known value reads the one row directly.
  for (const Condition* condition : usable) {
    const Expr& c = *condition->expr;
    if (c.kind != ExprKind::Compare || c.compare != CompareOp::Eq || c.query) {
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      const Expr& rowid = *c.args[static_cast<std::size_t>(side)];
      const Expr& value = *c.args[static_cast<std::size_t>(1 - side)];
      if (rowid.kind == ExprKind::Rowid && rowid.depth == 0 &&
          p.RelationOf(condition->block, static_cast<std::size_t>(rowid.source)) ==
              static_cast<int>(relation) &&
          p.Known(value, condition->block, relation, placed)) {
        Access access;
        access.rank = kRankRowid;
        access.node = TableNode(s, "BY USER ROWID");
        return access;
      }
    }
  }
  const std::vector<KeyPredicate> predicates = KeyPredicates(p, relation, placed, usable);
  const std::vector<const Index*> all = catalog_.IndexesOn(*s.table);
  std::vector<const Index*> candidates = all;
  const IndexHint* hint = r.hints.Index(s.alias);
  if (hint != nullptr && !hint->indexes.empty()) {
    std::vector<const Index*> named;
    for (const Index* index : candidates) {
      if (std::find(hint->indexes.begin(), hint->indexes.end(), index->name) !=
          hint->indexes.end()) {
        named.push_back(index);
      }
    }
    if (named.empty()) {
      hint = nullptr;  // an index the table does not have: the hint is ignored
    } else {
      candidates = std::move(named);
    }
  }
  if (hint != nullptr && candidates.empty()) {
    hint = nullptr;
  }
  // AND_EQUAL(t i1 i2 ...): the named indexes merged, when at least two of
  // them can be probed by an equality.
  if (const IndexHint* merge = r.hints.AndEqual(s.alias)) {
    std::vector<const Index*> named;
    for (const Index* index : all) {
      if (std::find(merge->indexes.begin(), merge->indexes.end(), index->name) !=
          merge->indexes.end()) {
        named.push_back(index);
      }
    }
    if (NodePtr merged = AndEqual(p, relation, named, predicates)) {
      Access access;
      access.rank = kRankSingleColumn;
      access.node = std::move(merged);
      return access;
    }
  }

  const Index* chosen = nullptr;
  int chosenRank = kRankFullScan;
  int chosenEqual = 0;
  bool chosenRange = false;
  for (const Index* index : candidates) {
    int equal = 0;
    for (const std::string& name : index->columns) {
      const int column = s.table->ColumnIndex(name);
      const bool has = std::any_of(predicates.begin(), predicates.end(), [&](const auto& k) {
        return k.column == column && (k.equality || k.inList);
      });
      if (!has) {
        break;
      }
      ++equal;
    }
    bool range = false;
    bool bounded = false;
    if (equal < static_cast<int>(index->columns.size())) {
      const int column = s.table->ColumnIndex(index->columns[static_cast<std::size_t>(equal)]);
      bool lower = false;
      bool upper = false;
      for (const KeyPredicate& k : predicates) {
        if (k.column == column) {
          lower = lower || k.lower;
          upper = upper || k.upper;
        }
      }
      range = lower || upper;
      bounded = lower && upper;
    }
    const int columns = static_cast<int>(index->columns.size());
    int rank = 0;
    if (index->unique && equal == columns) {
      rank = kRankUniqueKey;
    } else if (equal == columns && columns == 1) {
      rank = kRankSingleColumn;
    } else if (equal == columns) {
      rank = kRankWholeKey;
    } else if (equal > 0) {
      rank = kRankKeyPart;
    } else if (range) {
      rank = bounded ? kRankBoundedRange : kRankOpenRange;
    } else {
      continue;
    }
    if (rank < chosenRank || (rank == chosenRank && chosen != nullptr && equal > chosenEqual)) {
      chosen = index;
      chosenRank = rank;
      chosenEqual = equal;
      chosenRange = range;
    }
  }
  // Equalities on several single-column indexes, and nothing better: their
  // rowids are merged (AND-EQUAL), unless a hint named the index to use.
  if (hint == nullptr && chosenRank >= kRankSingleColumn) {
    if (NodePtr merged = AndEqual(p, relation, all, predicates)) {
      Access access;
      access.rank = kRankSingleColumn;
      access.node = std::move(merged);
      return access;
    }
  }
  const IndexDirection direction = hint != nullptr ? hint->direction : IndexDirection::Any;
  if (chosen != nullptr) {
    return IndexPath(p, relation, *chosen, predicates, chosenRank, chosenEqual, chosenRange, false,
                     direction);
  }
  if (hint != nullptr) {
    // INDEX hinted with no condition on the index's leading column: the
    // whole index is read.
    return IndexPath(p, relation, *candidates[0], predicates, kRankIndexForOrder, 0, false, true,
                     direction);
  }
  return FullScan(p, relation);
}

NodePtr QueryPlanner::AndEqual(const JoinProblem& p, std::size_t relation,
                               const std::vector<const Index*>& indexes,
                               const std::vector<KeyPredicate>& predicates) {
  // The rule-based optimizer merges at most five indexes.
  constexpr std::size_t kMostMerged = 5;
  const Relation& r = p.relations[relation];
  const BoundSource& s = r.Source();
  std::vector<NodePtr> scans;
  std::set<int> indexed;
  for (const Index* index : indexes) {
    if (scans.size() == kMostMerged) {
      break;
    }
    if (index->unique || index->columns.size() != 1) {
      continue;
    }
    const int column = s.table->ColumnIndex(index->columns[0]);
    const bool equal = std::any_of(predicates.begin(), predicates.end(),
                                   [&](const auto& k) { return k.column == column && k.equality; });
    if (!equal) {
      continue;
    }
    NodePtr scan = MakeNode("INDEX", "RANGE SCAN");
    scan->objectOwner = index->owner;
    scan->objectName = index->name;
    scan->objectType = "NON-UNIQUE";
    scan->analyzed = index->analyzed.has_value();
    scan->searchColumns = 1;
    scans.push_back(std::move(scan));
    indexed.insert(column);
  }
  if (scans.size() < 2) {
    return nullptr;
  }
  NodePtr merged = Over("AND-EQUAL", "", std::move(scans));
  const std::set<int> needed = p.Needed(relation);
  if (std::includes(indexed.begin(), indexed.end(), needed.begin(), needed.end())) {
    return merged;
  }
  NodePtr table = TableNode(s, "BY INDEX ROWID");
  table->children.push_back(std::move(merged));
  return table;
}

std::optional<Access> QueryPlanner::Concatenation(const JoinProblem& p) {
  if (p.relations.size() != 1) {
    return std::nullopt;
  }
  const Relation& r = p.relations[0];
  const BoundSource& s = r.Source();
  if (s.table == nullptr || r.hints.Full(s.alias) || r.hints.Index(s.alias) != nullptr) {
    return std::nullopt;
  }
  for (const Condition& condition : p.conditions) {
    if (condition.expr->kind != ExprKind::Or) {
      continue;
    }
    std::vector<const Expr*> parts;
    Disjuncts(*condition.expr, parts);
    std::vector<NodePtr> branches;
    int worst = 0;
    for (const Expr* part : parts) {
      // The branch's conditions: the disjunct's, and every other one.
      std::vector<Condition> own;
      std::vector<const Expr*> pieces;
      Conjuncts(*part, pieces);
      for (const Expr* piece : pieces) {
        own.push_back(MakeCondition(piece, condition.block));
      }
      std::vector<const Condition*> usable;
      for (const Condition& c : own) {
        usable.push_back(&c);
      }
      for (const Condition& c : p.conditions) {
        if (&c != &condition) {
          usable.push_back(&c);
        }
      }
      Access branch = AccessPath(p, 0, std::vector<bool>(1, false), usable);
      if (branch.rank == kRankFullScan) {
        branches.clear();
        break;
      }
      worst = std::max(worst, branch.rank);
      branches.push_back(std::move(branch.node));
    }
    if (branches.empty()) {
      continue;
    }
    // Oracle expands the ORs last first.
    std::reverse(branches.begin(), branches.end());
    Access access;
    access.rank = worst;
    access.node = Over("CONCATENATION", "", std::move(branches));
    return access;
  }
  return std::nullopt;
}

std::optional<Access> QueryPlanner::IndexForOrder(const JoinProblem& p, const Query& q) {
  if (p.relations.size() != 1 || q.orderBy.empty()) {
    return std::nullopt;
  }
  const Relation& r = p.relations[0];
  const BoundSource& s = r.Source();
  const SelectBlock& b = *q.block;
  if (s.table == nullptr || r.block != &b || b.aggregated || b.distinct || r.hints.Full(s.alias)) {
    return std::nullopt;
  }
  const bool descending = q.orderBy[0].descending;
  std::vector<std::string> keys;
  for (const OrderItem& item : q.orderBy) {
    if (item.descending != descending) {
      return std::nullopt;
    }
    keys.push_back(OrderKey(q, item));
  }
  for (const Index* index : catalog_.IndexesOn(*s.table)) {
    if (index->columns.size() < keys.size()) {
      continue;
    }
    const int leading = s.table->ColumnIndex(index->columns[0]);
    if (!s.table->columns[static_cast<std::size_t>(leading)].notNull) {
      continue;  // rows with NULL keys are not in the index
    }
    bool prefix = true;
    for (std::size_t i = 0; i < keys.size() && prefix; ++i) {
      prefix = keys[i] == ColumnKey(r.source, s.table->ColumnIndex(index->columns[i]));
    }
    if (!prefix) {
      continue;
    }
    Access access = IndexPath(p, 0, *index, {}, kRankIndexForOrder, 0, false, true);
    if (descending) {
      access.order.reversible->options = "FULL SCAN DESCENDING";
    }
    access.order.reversible = nullptr;
    access.order.keys.clear();
    for (const std::string& key : keys) {
      access.order.keys.push_back(key);
    }
    access.order.constants.clear();
    if (descending) {
      // The keys come out descending; the ORDER BY asks for just that.
      access.order.descending = true;
    }
    return access;
  }
  return std::nullopt;
}

std::optional<Access> QueryPlanner::MinMax(const JoinProblem& p, const SelectBlock& b) {
  if (p.relations.size() != 1 || !p.conditions.empty() || !b.aggregated || !b.groupBy.empty() ||
      b.having || b.items.size() != 1) {
    return std::nullopt;
  }
  const Relation& r = p.relations[0];
  const BoundSource& s = r.Source();
  if (s.table == nullptr || r.hints.Full(s.alias)) {
    return std::nullopt;
  }
  const Expr& item = *b.items[0].expr;
  if (item.kind != ExprKind::Function || item.slot < 0 || item.args.size() != 1 ||
      (item.name != "MIN" && item.name != "MAX")) {
    return std::nullopt;
  }
  // The argument: the column, or the column with a constant added or
  // appended, which keeps the index's order.
  const Expr* arg = item.args[0].get();
  if (((arg->kind == ExprKind::Arith && arg->op == '+') || arg->kind == ExprKind::Concat) &&
      arg->args.size() == 2) {
    const Expr& left = *arg->args[0];
    const Expr& right = *arg->args[1];
    if (right.kind == ExprKind::Literal) {
      arg = &left;
    } else if (left.kind == ExprKind::Literal && arg->kind == ExprKind::Arith) {
      arg = &right;
    }
  }
  const auto at = p.Resolve(*arg, &b);
  if (!at) {
    return std::nullopt;
  }
  const IndexHint* hint = r.hints.Index(s.alias);
  for (const Index* index : catalog_.IndexesOn(*s.table)) {
    if (s.table->ColumnIndex(index->columns[0]) != at->column) {
      continue;
    }
    if (hint != nullptr && !hint->indexes.empty() &&
        std::find(hint->indexes.begin(), hint->indexes.end(), index->name) == hint->indexes.end()) {
      continue;
    }
    Access access = IndexPath(p, 0, *index, {}, kRankMinMax, 0, false, true);
    if (access.node->operation != "INDEX") {
      continue;  // the statement reads more than the index holds
    }
    access.node->options = "FULL SCAN (MIN/MAX)";
    access.order = Ordering();
    return access;
  }
  return std::nullopt;
}

}  // namespace kestrin::sim

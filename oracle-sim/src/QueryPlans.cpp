// Queries and their blocks: the join (or hierarchy) of a block, FILTER for
// its subqueries, COUNT for ROWNUM, SORT GROUP BY (NOSORT over rows in its
// order) or AGGREGATE with the HAVING FILTER, SORT UNIQUE for DISTINCT, the
// set operations, SORT ORDER BY unless an earlier step already gives that
// order, and FOR UPDATE.
#include <algorithm>

#include "Binder.h"
#include "QueryPlanner.h"

namespace kestrin::sim {

namespace {

bool ReadsRownum(const Expr& e) {
  if (e.kind == ExprKind::Rownum) {
    return true;
  }
  return std::any_of(e.args.begin(), e.args.end(),
                     [](const ExprPtr& arg) { return ReadsRownum(*arg); });
}

// True for a value known before any row is read: literals, binds and what
// is made of them.
bool Constant(const Expr& e) {
  if (e.kind == ExprKind::Literal || e.kind == ExprKind::Bind) {
    return true;
  }
  if (e.kind != ExprKind::Arith && e.kind != ExprKind::Negate && e.kind != ExprKind::Concat &&
      e.kind != ExprKind::Function) {
    return false;
  }
  return e.slot < 0 && std::all_of(e.args.begin(), e.args.end(),
                                   [](const ExprPtr& arg) { return Constant(*arg); });
}

// ROWNUM < n, ROWNUM <= n, ROWNUM = n (or n > ROWNUM, ...): the rows stop
// once n are counted.
bool StopsAtCount(const Expr& e) {
  if (e.kind != ExprKind::Compare || e.query) {
    return false;
  }
  const Expr& left = *e.args[0];
  const Expr& right = *e.args[1];
  if (left.kind == ExprKind::Rownum && Constant(right)) {
    return e.compare == CompareOp::Lt || e.compare == CompareOp::Le || e.compare == CompareOp::Eq;
  }
  if (right.kind == ExprKind::Rownum && Constant(left)) {
    return e.compare == CompareOp::Gt || e.compare == CompareOp::Ge || e.compare == CompareOp::Eq;
  }
  return false;
}

// The leaves of a run of the same set operation: UNION [ALL] of several
// queries is one UNION-ALL step.
void Leaves(const Query& q, SetOp op, std::vector<const Query*>& out) {
  if (q.op == op && q.orderBy.empty()) {
    Leaves(*q.left, op, out);
    Leaves(*q.right, op, out);
  } else {
    out.push_back(&q);
  }
}

// The key of a result column by position, as ORDER BY of a set operation
// names it.
std::string PositionKey(std::size_t position) {
  std::string key = "#";  // appended, not prefixed: GCC 12 warns wrongly on "#" + ...
  key += std::to_string(position);
  return key;
}

std::vector<std::string> PositionKeys(const Query& q) {
  std::vector<std::string> keys;
  for (std::size_t i = 1; i <= q.labels.size(); ++i) {
    keys.push_back(PositionKey(i));
  }
  return keys;
}

// True when rows in `order` come grouped by the block's GROUP BY: its keys,
// in any order, lead the order (past the keys with one value).
bool Grouped(const Ordering& order, const SelectBlock& b) {
  std::set<std::string> keys;
  for (const ExprPtr& key : b.groupBy) {
    const std::string text = Canonical(*key);
    if (order.constants.count(text) == 0) {
      keys.insert(text);
    }
  }
  for (const std::string& key : order.keys) {
    if (keys.empty()) {
      break;
    }
    if (order.constants.count(key) > 0) {
      continue;
    }
    if (keys.erase(key) == 0) {
      return false;
    }
  }
  return keys.empty();
}

}  // namespace

void QueryPlanner::Subqueries(const Expr& e, std::vector<const Expr*>& out) {
  if (e.query) {
    out.push_back(&e);
  }
  for (const ExprPtr& arg : e.args) {
    Subqueries(*arg, out);
  }
}

NodePtr QueryPlanner::FilterSubqueries(NodePtr node, const std::vector<const Expr*>& conditions,
                                       bool always) {
  std::vector<const Expr*> subqueries;
  for (const Expr* condition : conditions) {
    Subqueries(*condition, subqueries);
  }
  if (subqueries.empty() && !always) {
    return node;
  }
  std::vector<NodePtr> children;
  children.push_back(std::move(node));
  for (const Expr* e : subqueries) {
    // `x IN (subquery)` run for each row looks for the row's value: the
    // subquery's column = x is a condition it can be reached by. Not so for
    // NOT IN, which must see the subquery's NULLs too.
    const Query& q = *e->query;
    const bool in = e->kind == ExprKind::InQuery && !e->negated && e->args.size() == 1 &&
                    e->args[0]->kind != ExprKind::Tuple && q.op == SetOp::None;
    if (in) {
      pushedIn_.insert(q.block.get());
    }
    children.push_back(PlanQuery(q).node);
    if (in) {
      pushedIn_.erase(q.block.get());
    }
  }
  return Over("FILTER", "", std::move(children));
}

std::string QueryPlanner::OrderKey(const Query& q, const OrderItem& item) {
  if (q.op != SetOp::None) {
    return PositionKey(static_cast<std::size_t>(item.position));
  }
  if (item.position > 0) {
    return Canonical(*q.block->items[static_cast<std::size_t>(item.position - 1)].expr);
  }
  return Canonical(*item.expr);
}

bool QueryPlanner::Delivers(Ordering& order, const Query& q) {
  if (q.orderBy.empty()) {
    return true;
  }
  const bool descending = q.orderBy[0].descending;
  if (std::any_of(q.orderBy.begin(), q.orderBy.end(),
                  [&](const OrderItem& item) { return item.descending != descending; })) {
    return false;
  }
  if (descending != order.descending && order.reversible == nullptr) {
    return false;
  }
  std::size_t next = 0;
  for (const OrderItem& item : q.orderBy) {
    const std::string key = OrderKey(q, item);
    if (order.constants.count(key) > 0) {
      continue;
    }
    while (next < order.keys.size() && order.constants.count(order.keys[next]) > 0) {
      ++next;
    }
    if (next >= order.keys.size() || order.keys[next] != key) {
      return false;
    }
    ++next;
  }
  if (descending != order.descending) {
    order.reversible->options += " DESCENDING";
    order.descending = descending;
  }
  return true;
}

NodePtr QueryPlanner::Count(NodePtr node, const SelectBlock& b) {
  bool reads = false;
  bool stops = false;
  for (const Expr* filter : b.filters) {
    reads = reads || ReadsRownum(*filter);
    stops = stops || StopsAtCount(*filter);
  }
  for (const SelectItem& item : b.items) {
    reads = reads || ReadsRownum(*item.expr);
  }
  if (!reads) {
    return node;
  }
  // The top-N query: ROWNUM over an inline view's sorted rows sorts only
  // as far as it must.
  if (stops && node->operation == "VIEW" && !node->children.empty() &&
      node->children[0]->operation == "SORT" && node->children[0]->options == "ORDER BY") {
    node->children[0]->options = "ORDER BY STOPKEY";
  }
  return Over("COUNT", stops ? "STOPKEY" : "", std::move(node));
}

Planned QueryPlanner::PlanBlock(const Query& q) {
  const SelectBlock& b = *q.block;
  Planned rows;
  if (b.connectBy) {
    rows = PlanConnectBy(b, &q.orderBy);
  } else {
    const JoinProblem p = Problem(b, &q.orderBy, {});
    Access access = PlanJoin(p);
    if (access.rank == kRankFullScan) {
      if (auto expanded = Concatenation(p)) {
        access = std::move(*expanded);
      } else if (auto extreme = MinMax(p, b)) {
        access = std::move(*extreme);
      } else if (auto ordered = IndexForOrder(p, q)) {
        access = std::move(*ordered);
      }
    }
    rows.node = FilterSubqueries(std::move(access.node), Filters(p));
    rows.order = std::move(access.order);
  }
  rows.node = Count(std::move(rows.node), b);
  if (b.aggregated) {
    // Rows that already come in the GROUP BY's order are grouped as they
    // come, without a sort; their order stays.
    const bool inOrder = !b.groupBy.empty() && Grouped(rows.order, b);
    rows.node =
        Over("SORT", b.groupBy.empty() ? "AGGREGATE" : (inOrder ? "GROUP BY NOSORT" : "GROUP BY"),
             std::move(rows.node));
    if (!inOrder) {
      rows.order = Ordering();
      for (const ExprPtr& key : b.groupBy) {
        rows.order.keys.push_back(Canonical(*key));
      }
    }
    rows.order.reversible = nullptr;
    if (b.having) {
      rows.node = FilterSubqueries(std::move(rows.node), {b.having.get()}, true);
    }
  }
  if (b.distinct) {
    rows.node = Over("SORT", "UNIQUE", std::move(rows.node));
    rows.order = Ordering();
    for (const SelectItem& item : b.items) {
      rows.order.keys.push_back(Canonical(*item.expr));
    }
  }
  if (!Delivers(rows.order, q)) {
    rows.node = Over("SORT", "ORDER BY", std::move(rows.node));
  }
  if (b.forUpdate) {
    rows.node = Over("FOR UPDATE", "", std::move(rows.node));
  }
  return rows;
}

Planned QueryPlanner::PlanQuery(const Query& q) {
  Planned planned;
  switch (q.op) {
    case SetOp::None:
      return PlanBlock(q);
    case SetOp::Union:
    case SetOp::UnionAll: {
      std::vector<const Query*> leaves;
      Leaves(*q.left, q.op, leaves);
      Leaves(*q.right, q.op, leaves);
      std::vector<NodePtr> children;
      for (const Query* leaf : leaves) {
        children.push_back(PlanQuery(*leaf).node);
      }
      planned.node = Over("UNION-ALL", "", std::move(children));
      if (q.op == SetOp::Union) {
        planned.node = Over("SORT", "UNIQUE", std::move(planned.node));
        planned.order.keys = PositionKeys(q);
      }
      break;
    }
    case SetOp::Intersect:
    case SetOp::Minus: {
      std::vector<NodePtr> children;
      children.push_back(Over("SORT", "UNIQUE", PlanQuery(*q.left).node));
      children.push_back(Over("SORT", "UNIQUE", PlanQuery(*q.right).node));
      planned.node =
          Over(q.op == SetOp::Intersect ? "INTERSECTION" : "MINUS", "", std::move(children));
      planned.order.keys = PositionKeys(q);
      break;
    }
  }
  if (!Delivers(planned.order, q)) {
    planned.node = Over("SORT", "ORDER BY", std::move(planned.node));
  }
  return planned;
}

NodePtr QueryPlanner::PlanChangedRows(const SelectBlock& b, const std::vector<const Expr*>& extra) {
  const JoinProblem p = Problem(b, nullptr, extra);
  Access access = PlanJoin(p);
  if (access.rank == kRankFullScan) {
    if (auto expanded = Concatenation(p)) {
      access = std::move(*expanded);
    }
  }
  return FilterSubqueries(std::move(access.node), Filters(p));
}

}  // namespace kestrin::sim

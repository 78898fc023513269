// Joins: the relations of a block (views merged where Oracle merges them,
// IN subqueries made joins), the rule-based optimizer's choice of join order
// (or the hinted one), nested loops (OUTER for an outer-joined table) and
// sort-merge joins; and the plan of a hierarchical query.
#include <algorithm>
#include <tuple>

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

void NeededInExpr(const Expr& e, int level, std::size_t source, std::set<int>& out);

void NeededInBlock(const SelectBlock& b, int level, std::size_t source, std::set<int>& out) {
  for (const SelectItem& item : b.items) {
    NeededInExpr(*item.expr, level, source, out);
  }
  for (const Expr* e : {b.where.get(), b.startWith.get(), b.connectBy.get(), b.having.get()}) {
    if (e != nullptr) {
      NeededInExpr(*e, level, source, out);
    }
  }
  for (const FromItem& item : b.from) {
    if (item.on) {
      NeededInExpr(*item.on, level, source, out);
    }
  }
  for (const ExprPtr& e : b.groupBy) {
    NeededInExpr(*e, level, source, out);
  }
}

void NeededInQuery(const Query& q, int level, std::size_t source, std::set<int>& out) {
  if (q.block) {
    NeededInBlock(*q.block, level, source, out);
    for (const OrderItem& item : q.orderBy) {
      if (item.position == 0) {
        NeededInExpr(*item.expr, level, source, out);
      }
    }
  } else {
    NeededInQuery(*q.left, level, source, out);
    NeededInQuery(*q.right, level, source, out);
  }
}

// The columns of FROM entry `source` of the block `level` blocks out from
// the expression that the expression reads.
void NeededInExpr(const Expr& e, int level, std::size_t source, std::set<int>& out) {
  if (e.kind == ExprKind::Column && e.depth == level && e.source == static_cast<int>(source)) {
    out.insert(e.column);
  }
  for (const ExprPtr& arg : e.args) {
    NeededInExpr(*arg, level, source, out);
  }
  if (e.query) {
    NeededInQuery(*e.query, level + 1, source, out);
  }
}

}  // namespace

// --- The join problem ---------------------------------------------------------

int JoinProblem::RelationOf(const SelectBlock* block, std::size_t source) const {
  const auto at = relationOf_.find({block, source});
  return at == relationOf_.end() ? -1 : at->second;
}

const SelectBlock* JoinProblem::MergedView(const SelectBlock* block, std::size_t source) const {
  const auto at = views_.find({block, source});
  return at == views_.end() ? nullptr : at->second;
}

void JoinProblem::Add(const SelectBlock* block, std::size_t source, int relation,
                      const SelectBlock* view) {
  if (view != nullptr) {
    views_[{block, source}] = view;
  } else {
    relationOf_[{block, source}] = relation;
  }
}

std::optional<RelationColumn> JoinProblem::Resolve(const Expr& e, const SelectBlock* block) const {
  if (e.kind != ExprKind::Column || e.depth != 0 || e.source < 0) {
    return std::nullopt;
  }
  const auto source = static_cast<std::size_t>(e.source);
  if (const SelectBlock* view = MergedView(block, source)) {
    return Resolve(*view->items[static_cast<std::size_t>(e.column)].expr, view);
  }
  const int relation = RelationOf(block, source);
  if (relation < 0) {
    return std::nullopt;
  }
  return RelationColumn{static_cast<std::size_t>(relation), e.column};
}

bool JoinProblem::Known(const Expr& e, const SelectBlock* block, std::size_t relation,
                        const std::vector<bool>& placed) const {
  switch (e.kind) {
    case ExprKind::Column: {
      if (e.depth > 0) {
        return true;
      }
      const auto source = static_cast<std::size_t>(e.source);
      if (const SelectBlock* view = MergedView(block, source)) {
        return Known(*view->items[static_cast<std::size_t>(e.column)].expr, view, relation, placed);
      }
      const int other = RelationOf(block, source);
      return other >= 0 && static_cast<std::size_t>(other) != relation &&
             placed[static_cast<std::size_t>(other)];
    }
    case ExprKind::Rowid: {
      if (e.depth > 0) {
        return true;
      }
      const int other = RelationOf(block, static_cast<std::size_t>(e.source));
      return other >= 0 && static_cast<std::size_t>(other) != relation &&
             placed[static_cast<std::size_t>(other)];
    }
    case ExprKind::Prior:
      return priorKnown;
    case ExprKind::Level:
    case ExprKind::Rownum:
      return false;
    default:
      break;
  }
  if (e.query || e.slot >= 0) {
    return false;
  }
  return std::all_of(e.args.begin(), e.args.end(),
                     [&](const ExprPtr& arg) { return Known(*arg, block, relation, placed); });
}

const BoundSource* JoinProblem::AddUnnested(BoundSource view) {
  unnested_.push_back(std::make_unique<BoundSource>(std::move(view)));
  return unnested_.back().get();
}

std::set<int> JoinProblem::Needed(std::size_t relation) const {
  const Relation& r = relations[relation];
  std::set<int> out;
  if (r.unnested != nullptr) {
    return out;  // a view's rows are formed whole
  }
  NeededInBlock(*r.block, 0, r.source, out);
  if (r.block == top) {
    if (orderBy != nullptr) {
      for (const OrderItem& item : *orderBy) {
        if (item.position == 0) {
          NeededInExpr(*item.expr, 0, r.source, out);
        }
      }
    }
    for (const Expr* e : extra) {
      NeededInExpr(*e, 0, r.source, out);
    }
  }
  return out;
}

// --- Relations ----------------------------------------------------------------

// Oracle merges an inline view into the query around it unless the view
// needs its rows formed first: a set operation, an ORDER BY, DISTINCT,
// grouping, a hierarchy, ROWNUM or an outer join inside it, or the view
// itself outer-joined.
bool QueryPlanner::Mergeable(const BoundSource& source) {
  return source.query != nullptr && !source.optional && MergeableQuery(*source.query);
}

bool QueryPlanner::MergeableQuery(const Query& q) {
  if (q.op != SetOp::None || !q.orderBy.empty()) {
    return false;
  }
  const SelectBlock& b = *q.block;
  if (b.distinct || b.aggregated || b.connectBy || b.having || b.forUpdate) {
    return false;
  }
  const auto rownum = [](const Expr* e) { return e != nullptr && ReadsRownum(*e); };
  return std::none_of(b.items.begin(), b.items.end(),
                      [&](const SelectItem& item) { return rownum(item.expr.get()); }) &&
         std::none_of(b.filters.begin(), b.filters.end(), rownum) &&
         std::none_of(b.sources.begin(), b.sources.end(),
                      [](const BoundSource& s) { return s.optional; });
}

void QueryPlanner::AddRelations(JoinProblem& p, const SelectBlock& b, bool merge) {
  const Hints hints = ParseHints(b.hint);
  const std::size_t first = p.relations.size();
  for (std::size_t i = 0; i < b.sources.size(); ++i) {
    const BoundSource& source = b.sources[i];
    if (merge && Mergeable(source)) {
      const SelectBlock& view = *source.query->block;
      p.Add(&b, i, -1, &view);
      AddRelations(p, view, true);
      continue;
    }
    Relation relation;
    relation.block = &b;
    relation.source = i;
    relation.hints = hints;
    relation.optional = source.optional;
    p.Add(&b, i, static_cast<int>(p.relations.size()), nullptr);
    p.relations.push_back(std::move(relation));
  }
  // The relations an outer-joined one comes after: those of the entries its
  // join conditions read (all of a merged view's).
  for (std::size_t r = first; r < p.relations.size(); ++r) {
    Relation& relation = p.relations[r];
    if (relation.block != &b) {
      continue;
    }
    for (int entry : relation.Source().after) {
      const auto s = static_cast<std::size_t>(entry);
      const int other = p.RelationOf(&b, s);
      if (other >= 0) {
        relation.after.push_back(static_cast<std::size_t>(other));
        continue;
      }
      for (std::size_t o = first; o < p.relations.size(); ++o) {
        if (p.relations[o].block != &b) {
          relation.after.push_back(o);  // a relation of the merged view
        }
      }
    }
  }
  for (const Expr* filter : b.filters) {
    if (!merge || b.connectBy || !Unnest(p, b, *filter)) {
      p.conditions.push_back(MakeCondition(filter, &b));
    }
  }
  for (std::size_t i = 0; i < b.sources.size(); ++i) {
    const int relation = p.RelationOf(&b, i);
    for (const Expr* condition : b.sources[i].joinConditions) {
      p.conditions.push_back(MakeCondition(condition, &b, relation));
    }
  }
}

bool QueryPlanner::Unnest(JoinProblem& p, const SelectBlock& b, const Expr& condition) {
  if (condition.kind != ExprKind::InQuery || condition.negated || condition.correlated ||
      condition.args.size() != 1 || !condition.query) {
    return false;
  }
  const auto outer = p.Resolve(*condition.args[0], &b);
  if (!outer || p.relations[outer->relation].optional) {
    return false;  // an expression, or a column of a table an outer join makes up
  }
  const Query& q = *condition.query;
  Condition join = MakeCondition(&condition, &b);
  join.semiJoin = true;
  join.outer = *outer;
  // The subquery's column is a unique key of its one table: no row of the
  // outer table can meet two of its rows, so the table joins as it is.
  if (q.op == SetOp::None) {
    const SelectBlock& sub = *q.block;
    const BoundSource* table = sub.sources.size() == 1 ? &sub.sources[0] : nullptr;
    const Expr* item = sub.items.size() == 1 ? sub.items[0].expr.get() : nullptr;
    const bool plain = table != nullptr && table->table != nullptr && !table->optional &&
                       item != nullptr && item->kind == ExprKind::Column && item->depth == 0 &&
                       item->source == 0 && MergeableQuery(q);
    bool unique = false;
    if (plain) {
      for (const Index* index : catalog_.IndexesOn(*table->table)) {
        unique = unique || (index->unique && index->columns.size() == 1 &&
                            table->table->ColumnIndex(index->columns[0]) == item->column);
      }
    }
    if (unique) {
      const std::size_t first = p.relations.size();
      AddRelations(p, sub, true);
      join.inner = RelationColumn{first, item->column};
      p.conditions.push_back(join);
      return true;
    }
  }
  // Otherwise the subquery's rows, made distinct, are a view joined.
  auto number = unnestedViews_.find(&q);
  if (number == unnestedViews_.end()) {
    number = unnestedViews_.emplace(&q, static_cast<int>(unnestedViews_.size()) + 1).first;
  }
  BoundSource view;
  view.name = "VW_NSO_" + std::to_string(number->second);
  view.alias = view.name;
  view.query = &q;
  view.columns = q.labels;
  view.types = q.types;
  Relation relation;
  relation.block = &b;
  relation.unnested = p.AddUnnested(std::move(view));
  join.inner = RelationColumn{p.relations.size(), 0};
  p.relations.push_back(std::move(relation));
  p.conditions.push_back(join);
  return true;
}

std::vector<const Expr*> QueryPlanner::Filters(const JoinProblem& p) {
  std::vector<const Expr*> out;
  for (const Condition& c : p.conditions) {
    if (!c.semiJoin && !c.pushed) {
      out.push_back(c.expr);
    }
  }
  return out;
}

JoinProblem QueryPlanner::Problem(const SelectBlock& b, const std::vector<OrderItem>* orderBy,
                                  const std::vector<const Expr*>& extra, bool merge) {
  JoinProblem p;
  p.top = &b;
  p.orderBy = orderBy;
  p.extra = extra;
  p.hints = ParseHints(b.hint);
  AddRelations(p, b, merge);
  if (pushedIn_.count(&b) > 0 && !b.items.empty() && b.items[0].expr) {
    if (const auto column = p.Resolve(*b.items[0].expr, &b)) {
      Condition value = MakeCondition(b.items[0].expr.get(), &b);
      value.pushed = true;
      value.outer = *column;
      p.conditions.push_back(value);
    }
  }
  return p;
}

// --- Join order -----------------------------------------------------------------

namespace {

std::vector<const Condition*> UsableFor(const JoinProblem& p, std::size_t relation) {
  std::vector<const Condition*> usable;
  for (const Condition& c : p.conditions) {
    if (c.joinOf < 0 || static_cast<std::size_t>(c.joinOf) == relation) {
      usable.push_back(&c);
    }
  }
  return usable;
}

// True when an equality joins the relation to one already placed: the
// sort-merge join's key.
bool EquiJoined(const JoinProblem& p, std::size_t relation, const std::vector<bool>& placed) {
  for (const Condition* c : UsableFor(p, relation)) {
    if (c->pushed) {
      continue;
    }
    if (c->semiJoin) {
      if ((c->outer.relation == relation && placed[c->inner.relation]) ||
          (c->inner.relation == relation && placed[c->outer.relation])) {
        return true;
      }
      continue;
    }
    const Expr& e = *c->expr;
    if (e.kind != ExprKind::Compare || e.compare != CompareOp::Eq || e.query) {
      continue;
    }
    const auto left = p.Resolve(*e.args[0], c->block);
    const auto right = p.Resolve(*e.args[1], c->block);
    if (!left || !right) {
      continue;
    }
    if ((left->relation == relation && placed[right->relation]) ||
        (right->relation == relation && placed[left->relation])) {
      return true;
    }
  }
  return false;
}

bool Placeable(const JoinProblem& p, std::size_t relation, const std::vector<bool>& placed) {
  const auto& after = p.relations[relation].after;
  return !placed[relation] &&
         std::all_of(after.begin(), after.end(), [&](std::size_t r) { return placed[r]; });
}

std::string HintName(const Relation& r) {
  return r.Source().alias;
}

}  // namespace

Access QueryPlanner::PlanJoin(const JoinProblem& p) {
  const std::size_t n = p.relations.size();
  if (n == 1) {
    return AccessPath(p, 0, std::vector<bool>(1, false), UsableFor(p, 0));
  }
  const Hints& hints = p.hints;
  const std::vector<bool> nonePlaced(n, false);
  auto useMerge = [&](std::size_t r) {
    return p.relations[r].hints.UseMerge(HintName(p.relations[r]));
  };
  // How an inner relation is joined: nested loops over its access path, or
  // a sort-merge join when an equality joins it and the path is a full scan
  // (or USE_MERGE asks for one).
  auto mergeJoined = [&](std::size_t r, const Access& access, const std::vector<bool>& placed) {
    const bool wanted = useMerge(r) || (access.rank == kRankFullScan &&
                                        !p.relations[r].hints.UseNl(HintName(p.relations[r])));
    return wanted && EquiJoined(p, r, placed);
  };
  // The join order that starts with `prefix`: each next relation the one
  // with the best path given those before it (ties to the one named later).
  using Score = std::tuple<int, int, int, long>;
  auto orderFrom = [&](const std::vector<std::size_t>& prefix, Score& score) {
    std::vector<bool> placed(n, false);
    std::vector<std::size_t> order;
    int innerFull = 0;
    int merges = 0;
    const int firstRank = AccessPath(p, prefix[0], placed, UsableFor(p, prefix[0])).rank;
    for (std::size_t r : prefix) {
      if (!order.empty()) {
        const Access access = AccessPath(p, r, placed, UsableFor(p, r));
        if (mergeJoined(r, access, placed)) {
          ++merges;
        } else if (access.rank == kRankFullScan) {
          ++innerFull;
        }
      }
      placed[r] = true;
      order.push_back(r);
    }
    while (order.size() < n) {
      std::size_t pick = n;
      int pickRank = 100;
      bool pickMerge = false;
      for (std::size_t r = 0; r < n; ++r) {
        if (!Placeable(p, r, placed)) {
          continue;
        }
        const Access access = AccessPath(p, r, placed, UsableFor(p, r));
        if (access.rank <= pickRank) {
          pick = r;
          pickRank = access.rank;
          pickMerge = mergeJoined(r, access, placed);
        }
      }
      if (pick == n) {
        return std::vector<std::size_t>();  // no order puts the outer joins right
      }
      if (pickMerge) {
        ++merges;
      } else if (pickRank == kRankFullScan) {
        ++innerFull;
      }
      placed[pick] = true;
      order.push_back(pick);
    }
    score = Score{innerFull, merges, firstRank, -static_cast<long>(prefix[0])};
    return order;
  };

  std::vector<std::size_t> best;
  if (hints.ordered) {
    // ORDERED: the tables in FROM's order, where the outer joins allow it.
    std::vector<bool> placed(n, false);
    for (std::size_t r = 0; r < n && Placeable(p, r, placed); ++r) {
      placed[r] = true;
      best.push_back(r);
    }
    if (best.size() != n) {
      best.clear();
    }
  }
  if (best.empty() && !hints.leading.empty()) {
    // LEADING: the named tables first, in that order, where the outer joins
    // allow it; the others after them as the rules place them.
    std::vector<std::size_t> prefix;
    std::vector<bool> placed(n, false);
    for (const std::string& name : hints.leading) {
      std::size_t at = n;
      for (std::size_t r = 0; r < n && at == n; ++r) {
        if (HintName(p.relations[r]) == name && p.relations[r].block == p.top) {
          at = r;
        }
      }
      if (at == n || !Placeable(p, at, placed) || (prefix.empty() && p.relations[at].optional)) {
        prefix.clear();
        break;
      }
      placed[at] = true;
      prefix.push_back(at);
    }
    if (!prefix.empty()) {
      Score score;
      best = orderFrom(prefix, score);
    }
  }
  if (best.empty()) {
    Score bestScore{};
    bool anyUnhinted = false;
    auto hintedInner = [&](const Relation& r) {
      return r.hints.UseNl(HintName(r)) || r.hints.UseMerge(HintName(r));
    };
    for (std::size_t r = 0; r < n; ++r) {
      anyUnhinted = anyUnhinted || (!p.relations[r].optional && !hintedInner(p.relations[r]));
    }
    for (std::size_t start = 0; start < n; ++start) {
      const Relation& r = p.relations[start];
      if (!r.after.empty() || r.optional || (anyUnhinted && hintedInner(r))) {
        continue;
      }
      Score score;
      std::vector<std::size_t> order = orderFrom({start}, score);
      if (!order.empty() && (best.empty() || score < bestScore)) {
        best = std::move(order);
        bestScore = score;
      }
    }
  }
  if (best.empty()) {
    for (std::size_t r = 0; r < n; ++r) {
      best.push_back(r);  // cannot happen: the binder rules out cycles
    }
  }

  std::vector<bool> placed(n, false);
  Access tree = AccessPath(p, best[0], placed, UsableFor(p, best[0]));
  placed[best[0]] = true;
  for (std::size_t i = 1; i < n; ++i) {
    const std::size_t r = best[i];
    Access inner = AccessPath(p, r, placed, UsableFor(p, r));
    const bool merge = mergeJoined(r, inner, placed);
    if (merge) {
      // A sort-merge join reads the inner table on its own conditions, not
      // through the join's.
      inner = AccessPath(p, r, nonePlaced, UsableFor(p, r));
    }
    placed[r] = true;
    const std::string outer = p.relations[r].optional ? "OUTER" : "";
    if (merge) {
      std::vector<NodePtr> sides;
      sides.push_back(Over("SORT", "JOIN", std::move(tree.node)));
      sides.push_back(Over("SORT", "JOIN", std::move(inner.node)));
      tree.node = Over("MERGE JOIN", outer, std::move(sides));
      tree.order = Ordering();
    } else {
      std::vector<NodePtr> sides;
      sides.push_back(std::move(tree.node));
      sides.push_back(std::move(inner.node));
      tree.node = Over("NESTED LOOPS", outer, std::move(sides));
    }
  }
  return tree;
}

// --- Hierarchical queries -------------------------------------------------------

// CONNECT BY reads the roots by the START WITH condition's access path (an
// index gives their rowids), the rows by those rowids, and each row's
// children by the CONNECT BY condition's access path, where PRIOR's values
// are known from the parent. WHERE filters the rows of the hierarchy.
Planned QueryPlanner::PlanConnectBy(const SelectBlock& b, const std::vector<OrderItem>* orderBy) {
  // A view of one table, unfiltered, is merged, so the hierarchy reads that
  // table; a view's WHERE must act before the walk.
  JoinProblem p = Problem(b, orderBy, {});
  if (p.relations.size() != 1 || p.conditions.size() != b.filters.size()) {
    p = Problem(b, orderBy, {}, false);
  }
  auto pathFor = [&](const Expr* condition) {
    std::vector<const Expr*> conjuncts;
    std::vector<Condition> conditions;
    std::vector<const Expr*> stack{condition};
    while (!stack.empty()) {
      const Expr* e = stack.back();
      stack.pop_back();
      if (e == nullptr) {
        continue;
      }
      if (e->kind == ExprKind::And) {
        stack.push_back(e->args[1].get());
        stack.push_back(e->args[0].get());
      } else {
        conditions.push_back(MakeCondition(e, &b));
      }
    }
    std::vector<const Condition*> usable;
    for (const Condition& c : conditions) {
      usable.push_back(&c);
    }
    return AccessPath(p, 0, std::vector<bool>(1, false), usable);
  };
  Access roots = pathFor(b.startWith.get());
  if (roots.node->operation == "TABLE ACCESS" && roots.node->options == "BY INDEX ROWID") {
    NodePtr index = std::move(roots.node->children[0]);
    roots.node = std::move(index);
  }
  p.priorKnown = true;
  Access children = pathFor(b.connectBy.get());
  const BoundSource& s = p.relations[0].Source();
  NodePtr byRowid = MakeNode("TABLE ACCESS", "BY USER ROWID");
  byRowid->objectOwner = s.owner;
  byRowid->objectName = s.name;
  byRowid->instance = s.instance;
  byRowid->analyzed = s.table != nullptr && s.table->analyzed.has_value();
  std::vector<NodePtr> parts;
  parts.push_back(std::move(roots.node));
  parts.push_back(std::move(byRowid));
  parts.push_back(std::move(children.node));
  Planned planned;
  planned.node = Over("CONNECT BY", "", std::move(parts));
  if (!b.filters.empty()) {
    planned.node = FilterSubqueries(std::move(planned.node), b.filters, true);
  }
  return planned;
}

}  // namespace kestrin::sim

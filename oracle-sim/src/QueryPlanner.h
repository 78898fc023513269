// The rule-based planner's working parts, shared by its files: queries and
// blocks (QueryPlans.cpp), joins and hierarchical queries (JoinPlans.cpp),
// and the access path of each table (AccessPaths.cpp).
//
// The rule-based optimizer ranks access paths: a single row by ROWID (rank
// 1), by a unique index's whole key (4), a whole composite key (8),
// equality on single-column indexes (9: one index, or the AND-EQUAL merge of
// several), a bounded range on a key's leading columns, equality on a part
// of a composite key among them (10), an unbounded range (11), MIN or MAX of
// an index's leading column (13), a full index scan for ORDER BY (14), a
// full table scan (15). Between indexes of one rank, the one whose
// equalities cover more of its key wins, then the one created first. Each
// table of a join gets the best path it can have given the tables before
// it; of the join orders, the one with the fewest nested loops over full
// scans of inner tables wins, then the fewest sort-merge joins, then the
// best path for the driving table, then the driving table named last in
// FROM.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Ast.h"
#include "Catalog.h"
#include "Hints.h"
#include "PlanTree.h"

namespace kestrin::sim {

inline constexpr int kRankRowid = 1;
inline constexpr int kRankUniqueKey = 4;
inline constexpr int kRankWholeKey = 8;
inline constexpr int kRankSingleColumn = 9;
inline constexpr int kRankKeyPart = 10;
inline constexpr int kRankBoundedRange = 10;
inline constexpr int kRankOpenRange = 11;
inline constexpr int kRankMinMax = 13;
inline constexpr int kRankIndexForOrder = 14;
inline constexpr int kRankFullScan = 15;

// The order rows leave a step in, as far as the planner knows it.
struct Ordering {
  std::vector<std::string> keys;    // Canonical() of the expressions, most significant first
  std::set<std::string> constants;  // expressions with one value in every row
  bool descending = false;          // the keys come highest first
  PlanNode* reversible = nullptr;   // an index range scan that can read its range backwards
};

struct Planned {
  NodePtr node;
  Ordering order;
};

// A FROM entry that a join reads as rows of its own: a table, a dictionary
// view or an inline view Oracle does not merge; of the block planned, or of
// an inline view merged into it.
struct Relation {
  const SelectBlock* block = nullptr;
  std::size_t source = 0;
  Hints hints;  // its block's
  bool optional = false;
  std::vector<std::size_t> after;  // the relations to be placed before it
  // An IN subquery turned into a view of its distinct rows (VW_NSO_n): the
  // view, which no FROM entry names; null for a FROM entry.
  const BoundSource* unnested = nullptr;

  const BoundSource& Source() const {
    return unnested != nullptr ? *unnested : block->sources[source];
  }
};

// A column of a relation, as a condition's column resolves to it.
struct RelationColumn {
  std::size_t relation = 0;
  int column = -1;
};

// A condition of the join, with the block whose names it reads.
struct Condition {
  const Expr* expr = nullptr;
  const SelectBlock* block = nullptr;
  int joinOf = -1;  // the relation whose outer-join condition it is; -1 for a filter
  // `col IN (subquery)` made a join: the IN column equals the subquery's
  // column (of the unnested view, or of the subquery's table joined).
  bool semiJoin = false;
  RelationColumn outer;
  RelationColumn inner;
  // An IN subquery run for each row (a FILTER): its column equals the row's
  // IN value, known before the subquery runs (`outer` is the column).
  bool pushed = false;
};

inline Condition MakeCondition(const Expr* expr, const SelectBlock* block, int joinOf = -1) {
  Condition c;
  c.expr = expr;
  c.block = block;
  c.joinOf = joinOf;
  return c;
}

// A condition on one column of a relation that an index can serve.
struct KeyPredicate {
  int column = -1;
  bool equality = false;
  bool inList = false;  // one of several values: an IN list, or ORs of equalities
  bool lower = false;
  bool upper = false;
};

// What a block's FROM clause is to the join.
class JoinProblem {
 public:
  const SelectBlock* top = nullptr;
  std::vector<Relation> relations;
  std::vector<Condition> conditions;
  std::vector<const Expr*> extra;                   // more the statement reads: UPDATE's SET values
  const std::vector<OrderItem>* orderBy = nullptr;  // the top block's
  Hints hints;                                      // the top block's
  bool priorKnown = false;  // CONNECT BY: PRIOR reads the parent row, known before the child

  // The relation a block's FROM entry is, or -1 for a merged inline view.
  int RelationOf(const SelectBlock* block, std::size_t source) const;
  // The block of a merged inline view, or null.
  const SelectBlock* MergedView(const SelectBlock* block, std::size_t source) const;

  // The relation and column a column reference of the block reads, through
  // merged views; nothing for anything else.
  std::optional<RelationColumn> Resolve(const Expr& e, const SelectBlock* block) const;
  // True when the expression's value is known before `relation` is read:
  // it reads only relations already placed, or outer rows, or binds and
  // literals.
  bool Known(const Expr& e, const SelectBlock* block, std::size_t relation,
             const std::vector<bool>& placed) const;
  // The relation's columns the statement reads.
  std::set<int> Needed(std::size_t relation) const;

  void Add(const SelectBlock* block, std::size_t source, int relation, const SelectBlock* view);
  // Keeps the view an IN subquery is turned into; gives it its place.
  const BoundSource* AddUnnested(BoundSource view);

 private:
  std::vector<std::unique_ptr<BoundSource>> unnested_;
  std::map<std::pair<const SelectBlock*, std::size_t>, int> relationOf_;
  std::map<std::pair<const SelectBlock*, std::size_t>, const SelectBlock*> views_;
};

// A relation's way to its rows.
struct Access {
  int rank = kRankFullScan;
  NodePtr node;
  Ordering order;
};

class QueryPlanner {
 public:
  explicit QueryPlanner(const Catalog& catalog) : catalog_(catalog) {}
  QueryPlanner(const QueryPlanner&) = delete;
  QueryPlanner& operator=(const QueryPlanner&) = delete;

  // A query's rows: its blocks and set operations, sorted for its ORDER BY
  // unless they already come in that order.
  Planned PlanQuery(const Query& q);

  // The rows an UPDATE or DELETE changes: the access to its table, with a
  // FILTER for the subqueries of its WHERE. `extra` are the expressions of
  // the SET list, which the access must also read.
  NodePtr PlanChangedRows(const SelectBlock& b, const std::vector<const Expr*>& extra);

  // Every subquery a condition holds, outermost first, in the order written.
  static void Subqueries(const Expr& e, std::vector<const Expr*>& out);

 private:
  // QueryPlans.cpp
  Planned PlanBlock(const Query& q);
  // A FILTER over the node that runs the conditions' subqueries, its plans
  // as the FILTER's further children; with `always`, a FILTER even when
  // there are none. Otherwise the node as it is.
  NodePtr FilterSubqueries(NodePtr node, const std::vector<const Expr*>& conditions,
                           bool always = false);
  static std::string OrderKey(const Query& q, const OrderItem& item);
  // True when rows in `order` need no sort for the query's ORDER BY; reads
  // an index range backwards for an ORDER BY that is all descending.
  static bool Delivers(Ordering& order, const Query& q);
  // COUNT, or COUNT STOPKEY for a ROWNUM limit, when the block reads ROWNUM.
  static NodePtr Count(NodePtr node, const SelectBlock& b);

  // JoinPlans.cpp
  // The block's relations and conditions, with the inline views Oracle
  // merges (unless `merge` is false) taken apart into theirs.
  JoinProblem Problem(const SelectBlock& b, const std::vector<OrderItem>* orderBy,
                      const std::vector<const Expr*>& extra, bool merge = true);
  void AddRelations(JoinProblem& p, const SelectBlock& b, bool merge);
  // `col IN (uncorrelated subquery)` in WHERE as a join: the subquery's
  // table joined where its column is a unique key, else the view of its
  // distinct rows (VW_NSO_n). False where it stays a FILTER.
  bool Unnest(JoinProblem& p, const SelectBlock& b, const Expr& condition);
  // The conditions of the problem that stay conditions: all but the IN
  // subqueries made joins.
  static std::vector<const Expr*> Filters(const JoinProblem& p);
  static bool Mergeable(const BoundSource& source);
  // True for a query whose rows need not be formed before a join reads
  // them: one block, no ORDER BY, DISTINCT, grouping, hierarchy, ROWNUM or
  // outer join.
  static bool MergeableQuery(const Query& q);
  // The join of the problem's relations: the access path of the driving
  // relation (its rank, and the order the rows come in) and of each inner
  // one, in nested loops or sort-merge joins.
  Access PlanJoin(const JoinProblem& p);
  Planned PlanConnectBy(const SelectBlock& b, const std::vector<OrderItem>* orderBy);

  // AccessPaths.cpp
  Access AccessPath(const JoinProblem& p, std::size_t relation, const std::vector<bool>& placed,
                    const std::vector<const Condition*>& usable);
  Access FullScan(const JoinProblem& p, std::size_t relation);
  Access IndexPath(const JoinProblem& p, std::size_t relation, const Index& index,
                   const std::vector<KeyPredicate>& predicates, int rank, int equal, bool range,
                   bool fullIndexScan, IndexDirection direction = IndexDirection::Any);
  // AND-EQUAL: the rowids of several single-column non-unique indexes, each
  // probed by an equality, merged; null when fewer than two serve.
  NodePtr AndEqual(const JoinProblem& p, std::size_t relation,
                   const std::vector<const Index*>& indexes,
                   const std::vector<KeyPredicate>& predicates);
  std::vector<KeyPredicate> KeyPredicates(const JoinProblem& p, std::size_t relation,
                                          const std::vector<bool>& placed,
                                          const std::vector<const Condition*>& usable) const;
  // OR expansion: a CONCATENATION of one access path per disjunct, when the
  // only relation has no better path and each disjunct of an OR gives one.
  std::optional<Access> Concatenation(const JoinProblem& p);
  // RBO path 14: a full scan of an index whose leading columns are the
  // ORDER BY's, for a single table read in full otherwise.
  std::optional<Access> IndexForOrder(const JoinProblem& p, const Query& q);
  // RBO path 13: MIN or MAX of an index's leading column, the block's only
  // item, over one table and no WHERE, read at one end of the index.
  std::optional<Access> MinMax(const JoinProblem& p, const SelectBlock& b);

  const Catalog& catalog_;
  std::map<const Query*, NodePtr> viewPlans_;  // the plans of unmerged views
  std::map<const Query*, int> unnestedViews_;  // the number of each VW_NSO_n
  std::set<const SelectBlock*> pushedIn_;      // IN subqueries a FILTER runs per row
};

}  // namespace kestrin::sim

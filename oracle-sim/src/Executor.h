// Evaluates bound statements against the catalog's rows: expressions and
// conditions (Expressions.cpp), the built-in functions (Functions.cpp), and
// query blocks with their joins, hierarchical walks, aggregates, sorts and
// set operations (QueryBlock.cpp). Every failure is raised as a SqlError.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Ast.h"
#include "Binder.h"
#include "Catalog.h"

namespace kestrin::sim {

// The rows a query gives, with its columns' names and types.
struct ResultSet {
  std::vector<std::string> labels;
  std::vector<SqlType> types;
  std::vector<Row> rows;
};

// SQL's three-valued truth.
enum class Tri : unsigned char { False, True, Unknown };

inline Tri Not(Tri t) {
  return t == Tri::Unknown ? t : (t == Tri::True ? Tri::False : Tri::True);
}

// What an expression sees of the rows around it.
struct RowContext {
  const RowContext* outer = nullptr;
  const std::vector<const Row*>* rows = nullptr;   // the current row of each FROM entry
  const std::vector<const Row*>* prior = nullptr;  // CONNECT BY: the parent's rows
  long level = 0;
  long rownum = 0;
  const std::vector<Value>* aggregates = nullptr;
};

// A value as text, NULL as the empty string.
inline std::string Text(const Value& v) {
  return ToText(v).value_or("");
}

// The text, or ORA-01489 when it is longer than a character value may be.
std::string CheckedText(std::string s);

class Executor {
 public:
  Executor(Catalog& catalog, const SessionUser& user)
      : catalog_(catalog), user_(user), now_(CurrentDate()) {}
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // The statement's SYSDATE: one moment for the whole statement.
  DateValue now() const { return now_; }

  // Runs a bound query; outer is the row of the enclosing block for a
  // correlated subquery, or null.
  ResultSet RunQuery(const Query& q, const RowContext* outer);

  // The value of a bound expression for the rows in ctx.
  Value Eval(const Expr& e, const RowContext& ctx);

  // The truth of a bound condition for the rows in ctx.
  Tri Test(const Expr& e, const RowContext& ctx);

 private:
  // One row a block's FROM clause gives: a row of each entry, and for a
  // hierarchical query the parent's row and the level.
  struct Match {
    std::vector<const Row*> rows;
    const Row* parent = nullptr;
    long level = 0;
  };

  // Expressions.cpp
  const ResultSet& SubqueryRows(const Expr& e, const RowContext& ctx, ResultSet& scratch);
  Value Arith(const Expr& e, const RowContext& ctx);

  // Functions.cpp
  Value Function(const Expr& e, const RowContext& ctx);
  Value Decode(const Expr& e, const RowContext& ctx);

  // QueryBlock.cpp
  ResultSet RunBlock(const SelectBlock& b, const std::vector<OrderItem>& order,
                     const RowContext* outer);
  std::vector<Match> Walk(const SelectBlock& b, const std::vector<Row>& rows,
                          const RowContext* outer);
  std::vector<Value> Aggregates(const SelectBlock& b, const std::vector<Match>& matches,
                                const std::vector<std::size_t>& group, const RowContext* outer);
  static void SortByOrder(std::vector<Row>& rows, const std::vector<OrderItem>& order,
                          std::size_t hiddenStart);

  Catalog& catalog_;
  const SessionUser& user_;
  DateValue now_;
  // The rows of each uncorrelated subquery, computed once per statement.
  std::map<const Expr*, ResultSet> cache_;
};

}  // namespace kestrin::sim

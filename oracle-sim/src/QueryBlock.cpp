// Query blocks and the queries built from them: the rows of the FROM
// entries joined, or walked as a hierarchy (START WITH / CONNECT BY),
// filtered, grouped with their aggregates, projected, made distinct and
// sorted; and the set operations UNION [ALL], INTERSECT and MINUS.
#include <algorithm>
#include <map>

#include "Errors.h"
#include "Executor.h"
#include "RowSort.h"

namespace kestrin::sim {

ResultSet Executor::RunQuery(const Query& q, const RowContext* outer) {
  ResultSet result;
  if (q.op == SetOp::None) {
    result = RunBlock(*q.block, q.orderBy, outer);
    result.labels = q.labels;
    result.types = q.types;
    return result;
  }
  ResultSet left = RunQuery(*q.left, outer);
  ResultSet right = RunQuery(*q.right, outer);
  result.labels = q.labels;
  result.types = q.types;
  switch (q.op) {
    case SetOp::UnionAll:
      result.rows = std::move(left.rows);
      result.rows.insert(result.rows.end(), std::make_move_iterator(right.rows.begin()),
                         std::make_move_iterator(right.rows.end()));
      break;
    case SetOp::Union:
      result.rows = std::move(left.rows);
      result.rows.insert(result.rows.end(), std::make_move_iterator(right.rows.begin()),
                         std::make_move_iterator(right.rows.end()));
      SortUnique(result.rows);
      break;
    case SetOp::Intersect:
    case SetOp::Minus: {
      SortUnique(left.rows);
      SortUnique(right.rows);
      const bool keep = q.op == SetOp::Intersect;
      for (Row& row : left.rows) {
        if (ContainsRow(right.rows, row) == keep) {
          result.rows.push_back(std::move(row));
        }
      }
      break;
    }
    case SetOp::None:
      break;
  }
  SortByOrder(result.rows, q.orderBy, 0);
  return result;
}

// The rows of a hierarchical query in Oracle's order: each root, then its
// descendants depth first, children in the order the table holds them.
std::vector<Executor::Match> Executor::Walk(const SelectBlock& b, const std::vector<Row>& rows,
                                            const RowContext* outer) {
  std::vector<Match> out;
  struct Frame {
    const Row* row;
    long level;
    std::size_t next;
  };
  for (const Row& root : rows) {
    std::vector<const Row*> current{&root};
    RowContext ctx;
    ctx.outer = outer;
    ctx.rows = &current;
    ctx.level = 1;
    if (b.startWith && Test(*b.startWith, ctx) != Tri::True) {
      continue;
    }
    out.push_back({{&root}, nullptr, 1});
    std::vector<Frame> stack{{&root, 1, 0}};
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next >= rows.size()) {
        stack.pop_back();
        continue;
      }
      const Row* candidate = &rows[top.next++];
      std::vector<const Row*> child{candidate};
      std::vector<const Row*> parent{top.row};
      RowContext c;
      c.outer = outer;
      c.rows = &child;
      c.prior = &parent;
      c.level = top.level + 1;
      if (Test(*b.connectBy, c) != Tri::True) {
        continue;
      }
      for (const Frame& f : stack) {
        if (f.row == candidate) {
          Fail(ora::kConnectByLoop);
        }
      }
      const long level = top.level + 1;
      out.push_back({{candidate}, top.row, level});
      stack.push_back({candidate, level, 0});
    }
  }
  return out;
}

std::vector<Value> Executor::Aggregates(const SelectBlock& b, const std::vector<Match>& matches,
                                        const std::vector<std::size_t>& group,
                                        const RowContext* outer) {
  std::vector<Value> values;
  for (const Expr* agg : b.aggregates) {
    std::vector<Value> seen;
    long count = 0;
    for (std::size_t index : group) {
      const Match& m = matches[index];
      if (agg->star) {
        ++count;
        continue;
      }
      std::vector<const Row*> prior{m.parent};
      RowContext ctx;
      ctx.outer = outer;
      ctx.rows = &m.rows;
      ctx.prior = &prior;
      ctx.level = m.level;
      Value v = Eval(*agg->args[0], ctx);
      if (!v.IsNull()) {
        seen.push_back(std::move(v));
      }
    }
    if (agg->distinct) {
      std::stable_sort(seen.begin(), seen.end(),
                       [](const Value& x, const Value& y) { return SortCompare(x, y) < 0; });
      seen.erase(std::unique(seen.begin(), seen.end(),
                             [](const Value& x, const Value& y) { return SortCompare(x, y) == 0; }),
                 seen.end());
    }
    const std::string& n = agg->name;
    if (n == "COUNT") {
      values.push_back(
          Value::Number(static_cast<double>(agg->star ? count : static_cast<long>(seen.size()))));
    } else if (seen.empty()) {
      values.emplace_back();
    } else if (n == "SUM" || n == "AVG") {
      double sum = 0;
      for (const Value& v : seen) {
        sum += ToNumber(v);
      }
      values.push_back(Value::Number(n == "SUM" ? sum : sum / static_cast<double>(seen.size())));
    } else {
      Value best = seen[0];
      for (const Value& v : seen) {
        const int c = SortCompare(v, best);
        if (n == "MIN" ? c < 0 : c > 0) {
          best = v;
        }
      }
      values.push_back(best);
    }
  }
  return values;
}

void Executor::SortByOrder(std::vector<Row>& rows, const std::vector<OrderItem>& order,
                           std::size_t hiddenStart) {
  if (order.empty()) {
    return;
  }
  std::vector<std::size_t> keys;
  std::size_t hidden = hiddenStart;
  for (const OrderItem& item : order) {
    keys.push_back(item.position > 0 ? static_cast<std::size_t>(item.position - 1) : hidden++);
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      int c = SortCompare(a[keys[k]], b[keys[k]]);
      if (order[k].descending) {
        c = -c;
      }
      if (c != 0) {
        return c < 0;
      }
    }
    return false;
  });
}

ResultSet Executor::RunBlock(const SelectBlock& b, const std::vector<OrderItem>& order,
                             const RowContext* outer) {
  std::vector<std::vector<Row>> viewRows(b.sources.size());
  std::vector<const std::vector<Row>*> data;
  for (std::size_t i = 0; i < b.sources.size(); ++i) {
    const BoundSource& s = b.sources[i];
    if (s.table != nullptr) {
      data.push_back(&s.table->rows);
    } else {
      viewRows[i] = ViewRows(s.view, catalog_, user_);
      data.push_back(&viewRows[i]);
    }
  }
  std::vector<Match> matches;
  auto accept = [&](Match m) {
    std::vector<const Row*> prior{m.parent};
    RowContext ctx;
    ctx.outer = outer;
    ctx.rows = &m.rows;
    ctx.prior = &prior;
    ctx.level = m.level;
    ctx.rownum = static_cast<long>(matches.size()) + 1;
    if (!b.where || Test(*b.where, ctx) == Tri::True) {
      matches.push_back(std::move(m));
    }
  };
  if (b.connectBy) {
    for (Match& m : Walk(b, *data[0], outer)) {
      accept(std::move(m));
    }
  } else {
    const std::size_t n = data.size();
    bool empty = false;
    for (const auto* rows : data) {
      empty = empty || rows->empty();
    }
    std::vector<std::size_t> at(n, 0);
    while (!empty) {
      Match m;
      for (std::size_t i = 0; i < n; ++i) {
        m.rows.push_back(&(*data[i])[at[i]]);
      }
      accept(std::move(m));
      std::size_t i = n;
      while (i > 0) {
        --i;
        if (++at[i] < data[i]->size()) {
          break;
        }
        at[i] = 0;
        if (i == 0) {
          empty = true;
        }
      }
    }
  }

  std::vector<const Expr*> hidden;
  for (const OrderItem& item : order) {
    if (item.position == 0) {
      hidden.push_back(item.expr.get());
    }
  }
  ResultSet result;
  auto project = [&](const RowContext& ctx) {
    Row row;
    for (const SelectItem& item : b.items) {
      row.push_back(Eval(*item.expr, ctx));
    }
    for (const Expr* key : hidden) {
      row.push_back(Eval(*key, ctx));
    }
    result.rows.push_back(std::move(row));
  };
  if (b.aggregated) {
    auto less = [](const std::vector<Value>& x, const std::vector<Value>& y) {
      return CompareRows(x, y, x.size()) < 0;
    };
    std::map<std::vector<Value>, std::vector<std::size_t>, decltype(less)> groups(less);
    for (std::size_t i = 0; i < matches.size(); ++i) {
      std::vector<const Row*> prior{matches[i].parent};
      RowContext ctx;
      ctx.outer = outer;
      ctx.rows = &matches[i].rows;
      ctx.prior = &prior;
      ctx.level = matches[i].level;
      std::vector<Value> key;
      for (const ExprPtr& g : b.groupBy) {
        key.push_back(Eval(*g, ctx));
      }
      groups[std::move(key)].push_back(i);
    }
    if (b.groupBy.empty() && groups.empty()) {
      groups[{}];
    }
    const std::vector<const Row*> noRows(b.sources.size(), nullptr);
    long rownum = 0;
    for (const auto& [key, members] : groups) {
      const std::vector<Value> aggregates = Aggregates(b, matches, members, outer);
      const Match* first = members.empty() ? nullptr : &matches[members[0]];
      std::vector<const Row*> prior{first != nullptr ? first->parent : nullptr};
      RowContext ctx;
      ctx.outer = outer;
      ctx.rows = first != nullptr ? &first->rows : &noRows;
      ctx.prior = &prior;
      ctx.level = first != nullptr ? first->level : 0;
      ctx.rownum = ++rownum;
      ctx.aggregates = &aggregates;
      if (b.having && Test(*b.having, ctx) != Tri::True) {
        continue;
      }
      project(ctx);
    }
  } else {
    long rownum = 0;
    for (const Match& m : matches) {
      std::vector<const Row*> prior{m.parent};
      RowContext ctx;
      ctx.outer = outer;
      ctx.rows = &m.rows;
      ctx.prior = &prior;
      ctx.level = m.level;
      ctx.rownum = ++rownum;
      project(ctx);
    }
  }
  if (b.distinct) {
    SortUnique(result.rows);
  }
  SortByOrder(result.rows, order, b.items.size());
  for (Row& row : result.rows) {
    row.resize(b.items.size());
  }
  return result;
}

}  // namespace kestrin::sim

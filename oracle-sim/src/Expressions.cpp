// Expressions and conditions: values of columns, operators and subqueries,
// and the three-valued truth of comparisons, IN, EXISTS, BETWEEN, LIKE and
// IS NULL.
#include <cmath>

#include "Errors.h"
#include "Executor.h"

namespace kestrin::sim {

namespace {

// Matches LIKE's % and _ (and the escape character, or -1 for none).
bool Like(std::string_view text, std::string_view pattern, int escape) {
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t starP = std::string_view::npos;
  std::size_t starT = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (escape >= 0 && c == static_cast<char>(escape) && p + 1 < pattern.size()) {
        if (pattern[p + 1] == text[t]) {
          p += 2;
          ++t;
          continue;
        }
      } else if (c == '%') {
        starP = p++;
        starT = t;
        continue;
      } else if (c == '_' || c == text[t]) {
        ++p;
        ++t;
        continue;
      }
    }
    if (starP == std::string_view::npos) {
      return false;
    }
    p = starP + 1;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == '%') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace

Value Executor::Eval(const Expr& e, const RowContext& ctx) {
  switch (e.kind) {
    case ExprKind::Literal:
      return e.literal;
    case ExprKind::Column: {
      const RowContext* c = &ctx;
      for (int d = 0; d < e.depth && c != nullptr; ++d) {
        c = c->outer;
      }
      if (c == nullptr || c->rows == nullptr) {
        return Value();
      }
      const Row* row = (*c->rows)[static_cast<std::size_t>(e.source)];
      return row == nullptr ? Value() : (*row)[static_cast<std::size_t>(e.column)];
    }
    case ExprKind::Level:
      return Value::Number(static_cast<double>(ctx.level));
    case ExprKind::Rownum:
      return Value::Number(static_cast<double>(ctx.rownum));
    case ExprKind::Sysdate:
      return Value::Date(now_);
    case ExprKind::User:
      return Value::Text(user_.name);
    case ExprKind::Prior: {
      RowContext parent = ctx;
      parent.rows = ctx.prior;
      parent.prior = nullptr;
      return Eval(*e.args[0], parent);
    }
    case ExprKind::Negate: {
      const Value v = Eval(*e.args[0], ctx);
      return v.IsNull() ? v : Value::Number(-ToNumber(v));
    }
    case ExprKind::Arith:
      return Arith(e, ctx);
    case ExprKind::Concat: {
      std::string text = Text(Eval(*e.args[0], ctx));
      text += Text(Eval(*e.args[1], ctx));
      return Value::Text(CheckedText(std::move(text)));
    }
    case ExprKind::Function:
      if (e.slot >= 0) {
        return ctx.aggregates == nullptr ? Value()
                                         : (*ctx.aggregates)[static_cast<std::size_t>(e.slot)];
      }
      return Function(e, ctx);
    default:
      Fail(ora::kMissingExpression, e.offset);
  }
}

Tri Executor::Test(const Expr& e, const RowContext& ctx) {
  switch (e.kind) {
    case ExprKind::And: {
      const Tri a = Test(*e.args[0], ctx);
      if (a == Tri::False) {
        return a;
      }
      const Tri b = Test(*e.args[1], ctx);
      if (b == Tri::False) {
        return b;
      }
      return a == Tri::True && b == Tri::True ? Tri::True : Tri::Unknown;
    }
    case ExprKind::Or: {
      const Tri a = Test(*e.args[0], ctx);
      if (a == Tri::True) {
        return a;
      }
      const Tri b = Test(*e.args[1], ctx);
      if (b == Tri::True) {
        return b;
      }
      return a == Tri::False && b == Tri::False ? Tri::False : Tri::Unknown;
    }
    case ExprKind::Not:
      return Not(Test(*e.args[0], ctx));
    case ExprKind::Compare: {
      const Value left = Eval(*e.args[0], ctx);
      Value right;
      if (e.query) {
        ResultSet scratch;
        const ResultSet& rows = SubqueryRows(e, ctx, scratch);
        if (rows.rows.size() > 1) {
          Fail(1427, e.offset);
        }
        if (!rows.rows.empty()) {
          right = rows.rows[0][0];
        }
      } else {
        right = Eval(*e.args[1], ctx);
      }
      if (left.IsNull() || right.IsNull()) {
        return Tri::Unknown;
      }
      const int c = Compare(left, right);
      bool result = false;
      switch (e.compare) {
        case CompareOp::Eq:
          result = c == 0;
          break;
        case CompareOp::Ne:
          result = c != 0;
          break;
        case CompareOp::Lt:
          result = c < 0;
          break;
        case CompareOp::Le:
          result = c <= 0;
          break;
        case CompareOp::Gt:
          result = c > 0;
          break;
        case CompareOp::Ge:
          result = c >= 0;
          break;
      }
      return result ? Tri::True : Tri::False;
    }
    case ExprKind::IsNull: {
      const bool isNull = Eval(*e.args[0], ctx).IsNull();
      return isNull != e.negated ? Tri::True : Tri::False;
    }
    case ExprKind::InList: {
      const Value left = Eval(*e.args[0], ctx);
      Tri result = Tri::False;
      if (left.IsNull()) {
        result = Tri::Unknown;
      } else {
        for (std::size_t i = 1; i < e.args.size() && result != Tri::True; ++i) {
          const Value item = Eval(*e.args[i], ctx);
          if (item.IsNull()) {
            result = Tri::Unknown;
          } else if (Compare(left, item) == 0) {
            result = Tri::True;
          }
        }
      }
      return e.negated ? Not(result) : result;
    }
    case ExprKind::InQuery: {
      std::vector<Value> left;
      const Expr& l = *e.args[0];
      if (l.kind == ExprKind::Tuple) {
        for (const ExprPtr& part : l.args) {
          left.push_back(Eval(*part, ctx));
        }
      } else {
        left.push_back(Eval(l, ctx));
      }
      ResultSet scratch;
      const ResultSet& rows = SubqueryRows(e, ctx, scratch);
      Tri result = Tri::False;
      for (const Row& row : rows.rows) {
        Tri match = Tri::True;
        for (std::size_t i = 0; i < left.size() && match != Tri::False; ++i) {
          if (left[i].IsNull() || row[i].IsNull()) {
            match = Tri::Unknown;
          } else if (Compare(left[i], row[i]) != 0) {
            match = Tri::False;
          }
        }
        if (match == Tri::True) {
          result = Tri::True;
          break;
        }
        if (match == Tri::Unknown) {
          result = Tri::Unknown;
        }
      }
      return e.negated ? Not(result) : result;
    }
    case ExprKind::Exists: {
      ResultSet scratch;
      return SubqueryRows(e, ctx, scratch).rows.empty() ? Tri::False : Tri::True;
    }
    case ExprKind::Between: {
      const Value v = Eval(*e.args[0], ctx);
      const Value lo = Eval(*e.args[1], ctx);
      const Value hi = Eval(*e.args[2], ctx);
      const Tri above =
          v.IsNull() || lo.IsNull() ? Tri::Unknown : (Compare(v, lo) >= 0 ? Tri::True : Tri::False);
      const Tri below =
          v.IsNull() || hi.IsNull() ? Tri::Unknown : (Compare(v, hi) <= 0 ? Tri::True : Tri::False);
      Tri result = Tri::Unknown;
      if (above == Tri::False || below == Tri::False) {
        result = Tri::False;
      } else if (above == Tri::True && below == Tri::True) {
        result = Tri::True;
      }
      return e.negated ? Not(result) : result;
    }
    case ExprKind::Like: {
      const Value v = Eval(*e.args[0], ctx);
      const Value pattern = Eval(*e.args[1], ctx);
      int escape = -1;
      if (e.args.size() > 2) {
        const Value esc = Eval(*e.args[2], ctx);
        if (esc.IsNull() || Text(esc).size() != 1) {
          Fail(1425, e.offset);
        }
        escape = static_cast<unsigned char>(Text(esc)[0]);
      }
      if (v.IsNull() || pattern.IsNull()) {
        return Tri::Unknown;
      }
      const bool match = Like(Text(v), Text(pattern), escape);
      return match != e.negated ? Tri::True : Tri::False;
    }
    default:
      Fail(920, e.offset);
  }
}

const ResultSet& Executor::SubqueryRows(const Expr& e, const RowContext& ctx, ResultSet& scratch) {
  if (!e.correlated) {
    const auto at = cache_.find(&e);
    if (at != cache_.end()) {
      return at->second;
    }
    return cache_.emplace(&e, RunQuery(*e.query, &ctx)).first->second;
  }
  scratch = RunQuery(*e.query, &ctx);
  return scratch;
}

Value Executor::Arith(const Expr& e, const RowContext& ctx) {
  const Value a = Eval(*e.args[0], ctx);
  const Value b = Eval(*e.args[1], ctx);
  if (a.IsNull() || b.IsNull()) {
    return Value();
  }
  const bool aDate = a.kind() == Value::Kind::Date;
  const bool bDate = b.kind() == Value::Kind::Date;
  if (aDate || bDate) {
    if (e.op == '-' && aDate && bDate) {
      return Value::Number(static_cast<double>(a.date() - b.date()) / 86400.0);
    }
    if (e.op == '+' && aDate != bDate) {
      const DateValue d = aDate ? a.date() : b.date();
      const double days = ToNumber(aDate ? b : a);
      return Value::Date(d + static_cast<DateValue>(std::llround(days * 86400.0)));
    }
    if (e.op == '-' && aDate) {
      return Value::Date(a.date() - static_cast<DateValue>(std::llround(ToNumber(b) * 86400.0)));
    }
    Fail(ora::kInconsistentTypes, e.offset);
  }
  const double x = ToNumber(a);
  const double y = ToNumber(b);
  switch (e.op) {
    case '+':
      return Value::Number(x + y);
    case '-':
      return Value::Number(x - y);
    case '*':
      return Value::Number(x * y);
    default:
      if (y == 0) {
        Fail(ora::kDivisorZero, e.offset);
      }
      return Value::Number(x / y);
  }
}

}  // namespace kestrin::sim

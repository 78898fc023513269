// The built-in single-row functions: character functions (LPAD, SUBSTR,
// INITCAP, ...), number functions (ROUND, MOD, ...), conversions (TO_CHAR,
// TO_DATE, TO_NUMBER) and NVL, DECODE, GREATEST and LEAST.
#include <algorithm>
#include <cmath>

#include "Errors.h"
#include "Executor.h"
#include "text/AsciiCase.h"

namespace kestrin::sim {

namespace {

long WholeNumber(const Value& v) {
  const double n = std::trunc(ToNumber(v));
  return static_cast<long>(std::clamp(n, -1e9, 1e9));
}

// TO_CHAR of a number with a model of 9s and 0s, a point and group commas,
// with FM to drop the padding.
std::string FormatNumberModel(double n, std::string_view model) {
  std::string fmt(model);
  ToUpperAscii(fmt);
  const bool fillMode = fmt.compare(0, 2, "FM") == 0;
  if (fillMode) {
    fmt.erase(0, 2);
  }
  const std::size_t point = fmt.find('.');
  const std::string whole = fmt.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : fmt.substr(point + 1);
  for (char c : whole + fraction) {
    if (c != '9' && c != '0' && (c != ',' || fraction.find(',') != std::string::npos)) {
      Fail(1481);
    }
  }
  if (whole.size() + fraction.size() > 40) {
    Fail(1481);
  }
  const int decimals = static_cast<int>(fraction.size());
  std::string digits = FormatNumber(std::round(std::fabs(n) * std::pow(10.0, decimals)));
  if (digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::string(fmt.size() + 1, '#');
  }
  while (static_cast<int>(digits.size()) <= decimals) {
    digits.insert(0, 1, '0');
  }
  std::string intDigits = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
  const std::string fracDigits = digits.substr(intDigits.size());
  if (intDigits == "0") {
    intDigits.clear();  // a zero shows only where the model has a 0
  }
  const auto slots = static_cast<std::size_t>(
      std::count_if(whole.begin(), whole.end(), [](char c) { return c == '9' || c == '0'; }));
  if (intDigits.size() > slots) {
    return std::string(fmt.size() + 1, '#');
  }
  const std::size_t firstZero = whole.find('0');
  std::string laid;
  std::size_t next = intDigits.size();
  for (std::size_t i = whole.size(); i-- > 0;) {
    const bool zero = firstZero != std::string::npos && i >= firstZero;
    if (whole[i] == ',') {
      laid.insert(0, 1, next > 0 || zero ? ',' : ' ');
    } else if (next > 0) {
      laid.insert(0, 1, intDigits[--next]);
    } else {
      laid.insert(0, 1, zero ? '0' : ' ');
    }
  }
  if (laid.find_first_not_of(' ') == std::string::npos && fracDigits.empty()) {
    laid.back() = '0';
  }
  std::string out = laid;
  if (point != std::string::npos) {
    out += '.';
    out += fracDigits;
  }
  const std::size_t first = out.find_first_not_of(' ');
  out.insert(first == std::string::npos ? out.size() : first, 1, n < 0 ? '-' : ' ');
  if (fillMode) {
    const std::size_t begin = out.find_first_not_of(' ');
    out = begin == std::string::npos ? "" : out.substr(begin);
  }
  return out;
}
}  // namespace

std::string CheckedText(std::string s) {
  if (s.size() > kMaxTextLength) {
    Fail(ora::kConcatTooLong);
  }
  return s;
}

Value Executor::Function(const Expr& e, const RowContext& ctx) {
  const std::string& n = e.name;
  std::vector<Value> a;
  if (n == "DECODE") {
    return Decode(e, ctx);
  }
  for (const ExprPtr& arg : e.args) {
    a.push_back(Eval(*arg, ctx));
  }
  if (n == "NVL") {
    return ConvertTo(a[0].IsNull() ? a[1] : a[0], e.type);
  }
  if (n == "CONCAT") {
    return Value::Text(CheckedText(Text(a[0]) + Text(a[1])));
  }
  if (n == "TO_CHAR") {
    if (a[0].IsNull() || (a.size() > 1 && a[1].IsNull())) {
      return Value();
    }
    if (a[0].kind() == Value::Kind::Date) {
      return Value::Text(FormatDate(a[0].date(), a.size() > 1 ? Text(a[1]) : kDefaultDateFormat));
    }
    if (a.size() > 1) {
      return Value::Text(FormatNumberModel(ToNumber(a[0]), Text(a[1])));
    }
    return ConvertTo(a[0], SqlType::Char);
  }
  if (n == "TO_DATE") {
    if (a[0].IsNull() || (a.size() > 1 && a[1].IsNull())) {
      return Value();
    }
    if (a[0].kind() == Value::Kind::Date) {
      return a[0];
    }
    return Value::Date(ParseDate(Text(a[0]), a.size() > 1 ? Text(a[1]) : kDefaultDateFormat));
  }
  if (n == "GREATEST" || n == "LEAST") {
    Value best = a[0];
    for (const Value& v : a) {
      if (v.IsNull()) {
        return Value();
      }
      const int c = Compare(v, best);
      if (n == "GREATEST" ? c > 0 : c < 0) {
        best = v;
      }
    }
    return ConvertTo(best, e.type);
  }
  for (const Value& v : a) {
    if (v.IsNull()) {
      return Value();
    }
  }
  if (n == "LPAD" || n == "RPAD") {
    const std::string s = Text(a[0]);
    const long width = std::min<long>(WholeNumber(a[1]), static_cast<long>(kMaxTextLength));
    const std::string pad = a.size() > 2 ? Text(a[2]) : " ";
    if (width <= 0) {
      return Value();
    }
    const auto w = static_cast<std::size_t>(width);
    if (s.size() >= w) {
      return Value::Text(s.substr(0, w));
    }
    std::string fill;
    while (fill.size() < w - s.size()) {
      fill += pad;
    }
    fill.resize(w - s.size());
    return Value::Text(n == "LPAD" ? fill + s : s + fill);
  }
  if (n == "UPPER" || n == "LOWER" || n == "INITCAP") {
    std::string s = Text(a[0]);
    bool wordStart = true;
    for (char& c : s) {
      const bool letter = UpperAscii(c) != LowerAscii(c);
      const bool up = n == "UPPER" || (n == "INITCAP" && wordStart);
      c = up ? UpperAscii(c) : LowerAscii(c);
      wordStart = !letter && !(c >= '0' && c <= '9');
    }
    return Value::Text(s);
  }
  if (n == "SUBSTR") {
    const std::string s = Text(a[0]);
    long start = WholeNumber(a[1]);
    const auto size = static_cast<long>(s.size());
    if (start == 0) {
      start = 1;
    }
    if (start < 0) {
      start += size + 1;
    }
    if (start < 1 || start > size) {
      return Value();
    }
    long length = size - start + 1;
    if (a.size() > 2) {
      length = std::min(length, WholeNumber(a[2]));
    }
    if (length < 1) {
      return Value();
    }
    return Value::Text(
        s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length)));
  }
  if (n == "LENGTH") {
    return Value::Number(static_cast<double>(Text(a[0]).size()));
  }
  if (n == "INSTR") {
    const std::string s = Text(a[0]);
    const std::string sub = Text(a[1]);
    const long start = a.size() > 2 ? WholeNumber(a[2]) : 1;
    long occurrence = a.size() > 3 ? WholeNumber(a[3]) : 1;
    if (start == 0 || occurrence < 1) {
      return Value::Number(0);
    }
    if (start > 0) {
      std::size_t at = static_cast<std::size_t>(start - 1);
      while (at <= s.size()) {
        at = s.find(sub, at);
        if (at == std::string::npos) {
          break;
        }
        if (--occurrence == 0) {
          return Value::Number(static_cast<double>(at + 1));
        }
        ++at;
      }
    }
    return Value::Number(0);
  }
  if (n == "LTRIM" || n == "RTRIM") {
    const std::string s = Text(a[0]);
    const std::string set = a.size() > 1 ? Text(a[1]) : " ";
    std::size_t begin = 0;
    std::size_t end = s.size();
    if (n == "LTRIM") {
      while (begin < end && set.find(s[begin]) != std::string::npos) {
        ++begin;
      }
    } else {
      while (end > begin && set.find(s[end - 1]) != std::string::npos) {
        --end;
      }
    }
    return Value::Text(s.substr(begin, end - begin));
  }
  if ((n == "ROUND" || n == "TRUNC") && a[0].kind() == Value::Kind::Date) {
    const DateValue day = 86400;
    const DateValue d = a[0].date();
    DateValue base = d / day * day;
    if (base > d) {
      base -= day;
    }
    return Value::Date(n == "ROUND" && d - base >= day / 2 ? base + day : base);
  }
  const double x = ToNumber(a[0]);
  if (n == "ABS") {
    return Value::Number(std::fabs(x));
  }
  if (n == "SIGN") {
    return Value::Number(x > 0 ? 1 : (x < 0 ? -1 : 0));
  }
  if (n == "FLOOR") {
    return Value::Number(std::floor(x));
  }
  if (n == "CEIL") {
    return Value::Number(std::ceil(x));
  }
  if (n == "MOD") {
    const double y = ToNumber(a[1]);
    return Value::Number(y == 0 ? x : std::fmod(x, y));
  }
  if (n == "ROUND" || n == "TRUNC") {
    const double scale = std::pow(10.0, a.size() > 1 ? static_cast<double>(WholeNumber(a[1])) : 0);
    const double v = x * scale;
    return Value::Number((n == "ROUND" ? std::round(v) : std::trunc(v)) / scale);
  }
  if (n == "TO_NUMBER") {
    return ToNumberValue(a[0]);
  }
  Fail(ora::kInvalidColumn, e.offset);
}

Value Executor::Decode(const Expr& e, const RowContext& ctx) {
  const Value v = Eval(*e.args[0], ctx);
  const std::size_t n = e.args.size();
  std::size_t i = 1;
  for (; i + 1 < n; i += 2) {
    const Value search = Eval(*e.args[i], ctx);
    const bool match = (v.IsNull() && search.IsNull()) ||
                       (!v.IsNull() && !search.IsNull() && Compare(v, search) == 0);
    if (match) {
      return ConvertTo(Eval(*e.args[i + 1], ctx), e.type);
    }
  }
  return i < n ? ConvertTo(Eval(*e.args[i], ctx), e.type) : Value();
}

}  // namespace kestrin::sim

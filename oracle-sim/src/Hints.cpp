#include "Hints.h"

#include <algorithm>

#include "text/AsciiCase.h"

namespace kestrin::sim {

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// The hint text as words and parentheses; commas and blanks only separate.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '(' || c == ')') {
      words.emplace_back(1, c);
      ++i;
    } else if (c == '"') {
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) {
        break;
      }
      words.emplace_back(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (IsNameChar(c)) {
      std::string word;
      while (i < text.size() && IsNameChar(text[i])) {
        word += UpperAscii(text[i]);
        ++i;
      }
      words.push_back(std::move(word));
    } else {
      ++i;
    }
  }
  return words;
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The first of `hints` that names `table`, or null.
const IndexHint* HintFor(const std::vector<IndexHint>& hints, std::string_view table) {
  for (const IndexHint& hint : hints) {
    if (hint.table == table) {
      return &hint;
    }
  }
  return nullptr;
}

}  // namespace

bool Hints::Full(std::string_view table) const {
  return Contains(full, table);
}

const IndexHint* Hints::Index(std::string_view table) const {
  return HintFor(index, table);
}

const IndexHint* Hints::AndEqual(std::string_view table) const {
  return HintFor(andEqual, table);
}

bool Hints::UseNl(std::string_view table) const {
  return Contains(useNl, table);
}

bool Hints::UseMerge(std::string_view table) const {
  return Contains(useMerge, table);
}

Hints ParseHints(std::string_view text) {
  Hints hints;
  const std::vector<std::string> words = Words(text);
  std::size_t i = 0;
  while (i < words.size()) {
    const std::string name = words[i++];
    std::vector<std::string> args;
    if (i < words.size() && words[i] == "(") {
      ++i;
      while (i < words.size() && words[i] != ")") {
        if (words[i] != "(") {
          args.push_back(words[i]);
        }
        ++i;
      }
      ++i;  // the closing parenthesis
    }
    if (name == "RULE" && args.empty()) {
      hints.rule = true;
    } else if (name == "ORDERED" && args.empty()) {
      hints.ordered = true;
    } else if (name == "FULL" && args.size() == 1) {
      hints.full.push_back(args[0]);
    } else if ((name == "INDEX" || name == "INDEX_ASC" || name == "INDEX_DESC") && !args.empty()) {
      const IndexDirection direction = name == "INDEX"       ? IndexDirection::Any
                                       : name == "INDEX_ASC" ? IndexDirection::Ascending
                                                             : IndexDirection::Descending;
      hints.index.push_back(
          {args[0], std::vector<std::string>(args.begin() + 1, args.end()), direction});
    } else if (name == "AND_EQUAL" && args.size() >= 3) {
      hints.andEqual.push_back(
          {args[0], std::vector<std::string>(args.begin() + 1, args.end()), IndexDirection::Any});
    } else if (name == "USE_NL" && !args.empty()) {
      hints.useNl.insert(hints.useNl.end(), args.begin(), args.end());
    } else if (name == "USE_MERGE" && !args.empty()) {
      hints.useMerge.insert(hints.useMerge.end(), args.begin(), args.end());
    } else if (name == "LEADING" && !args.empty() && hints.leading.empty()) {
      hints.leading = args;
    }
  }
  if (hints.rule) {
    Hints onlyRule;
    onlyRule.rule = true;
    return onlyRule;
  }
  return hints;
}

}  // namespace kestrin::sim

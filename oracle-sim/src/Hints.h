// The optimizer hints the planner follows, read from the text of a hint
// comment (/*+ ... */ after SELECT, UPDATE or DELETE): FULL(table),
// INDEX(table [index ...]) and its synonym INDEX_ASC, ORDERED, USE_NL(table
// ...) and RULE. Any other hint, and any hint it cannot read, is ignored, as
// Oracle ignores hints it cannot use. RULE makes Oracle ignore the other
// hints of the statement, so it does here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin::sim {

struct IndexHint {
  std::string table;                 // the alias, or the name of a table without one
  std::vector<std::string> indexes;  // empty: any index of the table
};

struct Hints {
  bool rule = false;
  bool ordered = false;
  std::vector<std::string> full;
  std::vector<std::string> useNl;
  std::vector<IndexHint> index;

  // The table, named as a hint names it (its alias, or its name), is to be
  // read by a full scan / through one of the indexes / as the inner table of
  // nested loops.
  bool Full(std::string_view table) const;
  const IndexHint* Index(std::string_view table) const;
  bool UseNl(std::string_view table) const;
};

// Reads a hint comment's text (its leading + is passed over like any
// character that is no name). Names are upper-cased unless quoted.
Hints ParseHints(std::string_view text);

}  // namespace kestrin::sim

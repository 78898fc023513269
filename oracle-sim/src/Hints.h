// The optimizer hints the planner follows, read from the text of a hint
// comment (/*+ ... */ after SELECT, UPDATE or DELETE): the access paths
// FULL(table), INDEX(table [index ...]), INDEX_ASC and INDEX_DESC (the same,
// read in that direction) and AND_EQUAL(table index index ...); the join
// order ORDERED and LEADING(table ...); the join methods USE_NL(table ...)
// and USE_MERGE(table ...); and RULE. ROWID(table) needs nothing here: the
// ranking reads a row by its rowid wherever it can. Any other hint, and any
// hint it cannot read, is ignored, as Oracle ignores hints it cannot use.
// RULE makes Oracle ignore the other hints of the statement, so it does
// here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin::sim {

// The direction an INDEX hint asks the index to be read in.
enum class IndexDirection : unsigned char { Any, Ascending, Descending };

struct IndexHint {
  std::string table;                 // the alias, or the name of a table without one
  std::vector<std::string> indexes;  // empty: any index of the table
  IndexDirection direction = IndexDirection::Any;
};

struct Hints {
  bool rule = false;
  bool ordered = false;
  std::vector<std::string> full;
  std::vector<std::string> useNl;
  std::vector<std::string> useMerge;
  std::vector<std::string> leading;
  std::vector<IndexHint> index;
  std::vector<IndexHint> andEqual;  // two indexes or more each

  // The table, named as a hint names it (its alias, or its name), is to be
  // read by a full scan / through one of the indexes / through the merge of
  // the indexes / as the inner table of nested loops / of a sort-merge join.
  bool Full(std::string_view table) const;
  const IndexHint* Index(std::string_view table) const;
  const IndexHint* AndEqual(std::string_view table) const;
  bool UseNl(std::string_view table) const;
  bool UseMerge(std::string_view table) const;
};

// Reads a hint comment's text (its leading + is passed over like any
// character that is no name). Names are upper-cased unless quoted.
Hints ParseHints(std::string_view text);

}  // namespace kestrin::sim

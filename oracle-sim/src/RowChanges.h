// Storing rows in a table as INSERT, UPDATE and EXPLAIN PLAN do: each value
// converted to its column's type and checked against the column, and the
// table's unique indexes checked after the change, which is undone if they
// are broken.
#pragma once

#include <utility>
#include <vector>

#include "Catalog.h"

namespace kestrin::sim {

// The value as the column stores it; raises ORA-01401 for a text too long
// for the column, ORA-01400 for NULL in a NOT NULL column, and the
// conversion's error for a value of the wrong type.
Value StoreValue(const Column& column, const Value& value);

// Raises ORA-00001 when two rows of the table have the same key in one of
// its unique indexes (keys that are wholly NULL never clash).
void CheckUnique(const Catalog& catalog, const Table& table);

// Changes a table's rows; if the change fails or breaks a unique index the
// rows are put back as they were and the error raised.
template <typename Change>
void ChangeRows(const Catalog& catalog, Table& table, Change change) {
  std::vector<Row> saved = table.rows;
  try {
    change(table.rows);
    CheckUnique(catalog, table);
  } catch (...) {
    table.rows = std::move(saved);
    throw;
  }
}

}  // namespace kestrin::sim

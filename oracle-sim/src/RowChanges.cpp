#include "RowChanges.h"

#include "Errors.h"
#include "RowSort.h"

namespace kestrin::sim {

Value StoreValue(const Column& column, const Value& value) {
  Value stored = ConvertTo(value, column.type.type);
  if (column.type.type == SqlType::Char && !column.type.isLong &&
      stored.text().size() > static_cast<std::size_t>(column.type.length)) {
    Fail(ora::kValueTooLarge);
  }
  if (stored.IsNull() && column.notNull) {
    Fail(ora::kNullIntoNotNull);
  }
  return stored;
}

void CheckUnique(const Catalog& catalog, const Table& table) {
  for (const Index* index : catalog.IndexesOn(table)) {
    if (!index->unique) {
      continue;
    }
    std::vector<std::size_t> columns;
    for (const std::string& name : index->columns) {
      columns.push_back(static_cast<std::size_t>(table.ColumnIndex(name)));
    }
    std::vector<Row> keys;
    for (const Row& row : table.rows) {
      Row key;
      bool allNull = true;
      for (std::size_t c : columns) {
        key.push_back(row[c]);
        allNull = allNull && row[c].IsNull();
      }
      if (!allNull) {
        keys.push_back(std::move(key));
      }
    }
    const std::size_t before = keys.size();
    SortUnique(keys);
    if (keys.size() != before) {
      Fail(ora::kUniqueViolated);
    }
  }
}

}  // namespace kestrin::sim

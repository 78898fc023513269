// The statements that change the dictionary: CREATE TABLE (with the
// indexes behind its PRIMARY KEY and UNIQUE constraints), CREATE INDEX,
// DROP TABLE and DROP INDEX.
#include <algorithm>

#include "Engine.h"
#include "Errors.h"
#include "RowChanges.h"

namespace kestrin::sim {

Outcome Engine::CreateTable(const CreateTableStmt& create) {
  const std::string owner = OwnerOf(create.table);
  if (catalog_.FindUser(owner) == nullptr) {
    Fail(ora::kUserNotFound, create.table.offset);
  }
  if (catalog_.NameInUse(owner, create.table.name)) {
    Fail(ora::kNameInUse, create.table.offset);
  }
  Table table;
  table.owner = owner;
  table.name = create.table.name;
  std::vector<std::vector<std::string>> keys;
  int longs = 0;
  int primaryKeys = create.primaryKey.empty() ? 0 : 1;
  for (const ColumnDefinition& def : create.columns) {
    if (table.ColumnIndex(def.name) >= 0) {
      Fail(ora::kDuplicateColumn, def.offset);
    }
    longs += def.type.isLong ? 1 : 0;
    if (longs > 1) {
      Fail(1754, def.offset);
    }
    table.columns.push_back({def.name, def.type, def.notNull});
    if (def.primaryKey || def.unique) {
      keys.push_back({def.name});
      primaryKeys += def.primaryKey ? 1 : 0;
    }
  }
  if (primaryKeys > 1) {
    Fail(2260, create.table.offset);
  }
  if (!create.primaryKey.empty()) {
    for (const std::string& column : create.primaryKey) {
      const int at = table.ColumnIndex(column);
      if (at < 0) {
        Fail(ora::kInvalidColumn, create.table.offset);
      }
      table.columns[static_cast<std::size_t>(at)].notNull = true;
    }
    keys.push_back(create.primaryKey);
  }
  catalog_.AddTable(std::move(table));
  for (std::vector<std::string>& key : keys) {
    Index index;
    index.owner = owner;
    index.name = catalog_.NextConstraintName();
    index.tableOwner = owner;
    index.tableName = create.table.name;
    index.columns = std::move(key);
    index.unique = true;
    catalog_.AddIndex(std::move(index));
  }
  return {};
}

Outcome Engine::CreateIndex(const CreateIndexStmt& create) {
  const std::string owner = OwnerOf(create.index);
  Table* table = catalog_.FindTable(OwnerOf(create.table), create.table.name);
  if (table == nullptr) {
    Fail(ora::kTableNotFound, create.table.offset);
  }
  if (catalog_.FindUser(owner) == nullptr) {
    Fail(ora::kUserNotFound, create.index.offset);
  }
  if (catalog_.NameInUse(owner, create.index.name)) {
    Fail(ora::kNameInUse, create.index.offset);
  }
  for (std::size_t i = 0; i < create.columns.size(); ++i) {
    if (table->ColumnIndex(create.columns[i]) < 0) {
      Fail(ora::kInvalidColumn, create.columnOffsets[i]);
    }
    if (std::count(create.columns.begin(), create.columns.end(), create.columns[i]) > 1) {
      Fail(ora::kDuplicateColumn, create.columnOffsets[i]);
    }
  }
  for (const Index* existing : catalog_.IndexesOn(*table)) {
    if (existing->columns == create.columns) {
      Fail(ora::kAlreadyIndexed, create.table.offset);
    }
  }
  Index index;
  index.owner = owner;
  index.name = create.index.name;
  index.tableOwner = table->owner;
  index.tableName = table->name;
  index.columns = create.columns;
  index.unique = create.unique;
  catalog_.AddIndex(index);
  try {
    CheckUnique(catalog_, *table);
  } catch (const SqlError&) {
    catalog_.DropIndex(owner, create.index.name);
    Fail(ora::kDuplicateKeys);
  }
  return {};
}

Outcome Engine::Drop(const DropStmt& drop) {
  const std::string owner = OwnerOf(drop.object);
  if (drop.index) {
    if (catalog_.FindIndex(owner, drop.object.name) == nullptr) {
      Fail(ora::kIndexNotFound, drop.object.offset);
    }
    catalog_.DropIndex(owner, drop.object.name);
  } else {
    if (catalog_.FindTable(owner, drop.object.name) == nullptr) {
      Fail(ora::kTableNotFound, drop.object.offset);
    }
    catalog_.DropTable(owner, drop.object.name);
  }
  return {};
}

}  // namespace kestrin::sim

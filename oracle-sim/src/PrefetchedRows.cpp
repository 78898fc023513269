#include "PrefetchedRows.h"

#include <algorithm>

#include "Errors.h"

namespace kestrin::sim {

namespace {

// The define of the i-th element of a defined array.
Define ElementOf(const Define& d, std::size_t i) {
  Define e = d;
  if (e.buf != nullptr) {
    e.buf = static_cast<unsigned char*>(e.buf) + i * static_cast<std::size_t>(e.bufl);
  }
  if (e.indp != nullptr) {
    e.indp += i;
  }
  if (e.rlen != nullptr) {
    e.rlen += i;
  }
  if (e.rcode != nullptr) {
    e.rcode += i;
  }
  return e;
}

// Writes a row into element i of every define; gives 0, ORA-01405 for a
// NULL without an indicator (the rest of the row is written), or raises.
int WriteRow(const StatementState& statement, const Row& row, std::size_t i, bool& cut) {
  int code = 0;
  for (const auto& [position, column] : statement.defines) {
    if (position > row.size()) {
      Fail(ora::kNotInSelectList);
    }
    const Define d = ElementOf(column.define, i);
    const Value& value = row[position - 1];
    if (!value.IsNull()) {
      cut = WriteColumn(d, value) || cut;
      continue;
    }
    if (d.rlen != nullptr) {
      *d.rlen = 0;
    }
    if (d.rcode != nullptr) {
      *d.rcode = ora::kColumnIsNull;
    }
    if (d.indp != nullptr) {
      *d.indp = -1;
    } else {
      code = ora::kColumnIsNull;
    }
  }
  return code;
}

}  // namespace

void BringRows(StatementState& statement, const Cursor& cursor, std::size_t ask) {
  const std::size_t left = cursor.result.rows.size() - statement.transferred;
  const std::size_t brought = std::min(ask, left);
  statement.transferred += brought;
  if (brought < ask) {
    statement.endKnown = true;
  }
}

HandedRows HandOutRows(State& s, StatementState& statement, Cursor& cursor, std::size_t count) {
  HandedRows out;
  while (out.rows < count && out.error == 0) {
    if (statement.transferred == cursor.next) {
      if (statement.endKnown) {
        break;
      }
      CountRoundTrips(s, 1);
      BringRows(statement, cursor, std::max<std::size_t>(count - out.rows, statement.prefetchRows));
      if (statement.transferred == cursor.next) {
        break;
      }
    }
    std::size_t offset = 0;
    int rowError = 0;
    out.error = Guarded(
        [&] { rowError = WriteRow(statement, cursor.result.rows[cursor.next], out.rows, out.cut); },
        offset);
    if (out.error == 0) {
      ++cursor.next;
      ++out.rows;
      out.error = rowError;
    }
  }
  return out;
}

}  // namespace kestrin::sim

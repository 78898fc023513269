// A query's rows on their way to a client of the current call set: the
// rows a round trip brings into the client library's cache (as many as the
// client asked for or prefetches, whichever is more), handing them out of
// the cache into the defined buffers, and a round trip for the next batch
// only once the cache has run dry and the last row has not come yet.
#pragma once

#include <cstddef>

#include "CurrentHandles.h"
#include "ServerState.h"

namespace kestrin::sim {

// What one round trip brings: up to `ask` more rows of the cursor's result
// join the cache. When fewer come, the client knows it has the last row.
void BringRows(StatementState& statement, const Cursor& cursor, std::size_t ask);

struct HandedRows {
  std::size_t rows = 0;  // rows written into the defined buffers
  int error = 0;         // the Oracle error that stopped the hand-out, or 0
  bool cut = false;      // a string was cut to its buffer
};

// Hands the next `count` rows to the statement's defines, the i-th row into
// the i-th element of each defined array (elements lie the define's size
// apart; indicators, lengths and codes one apart). Counts a round trip
// whenever the cache is empty and the last row has not come. A NULL sets the
// indicator to -1 and leaves the buffer as it was; with no indicator it is
// ORA-01405, which stops the hand-out after that row. A define beyond the
// select list (ORA-01007) or an integer overflow (ORA-01455) stops it
// before the row is counted as handed out.
HandedRows HandOutRows(State& s, StatementState& statement, Cursor& cursor, std::size_t count);

}  // namespace kestrin::sim

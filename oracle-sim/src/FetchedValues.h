// Writes a fetched value into a client's buffer in the external type the
// client defined for the column: NUL-terminated string (5), string without
// NUL (1) or blank-padded (96), signed integer (3), float (4).
#pragma once

#include "Value.h"

namespace kestrin::sim {

// Where and how a client wants one select-list column.
struct Define {
  void* buf = nullptr;
  int bufl = 0;
  int ftype = 0;
  short* indp = nullptr;
  unsigned short* rlen = nullptr;
  unsigned short* rcode = nullptr;
};

// True when the external type and buffer length can be served: a string
// type with a buffer of at least one byte, an integer of 1, 2, 4 or 8
// bytes, a float of 4 or 8.
bool ValidDefine(int ftype, int bufl);

// Writes the value (as ValidDefine allows) and sets the indicator (-1 for
// NULL, the full length for a cut string), the returned length and the
// column code (1405 for NULL, 1406 for a cut string) where the client gave
// them. Never writes past bufl bytes. Gives true when a string was cut to
// the buffer. Raises ORA-01455 for a number too large for the integer's
// width.
bool WriteColumn(const Define& d, const Value& value);

}  // namespace kestrin::sim

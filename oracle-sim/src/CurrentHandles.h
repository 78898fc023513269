// The handles of the current call set (environment, error, service context,
// statement, define, server, session): what each one holds, the table of the live ones in
// the server's state, and their allocation, lookup and release.
//
// A handle a client sees is an opaque address made from a number that is
// never reused (not memory it may touch), so a freed handle, or one from
// before a Reset, names nothing and is refused, however many handles were
// made since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FetchedValues.h"
#include "OracleSim.h"
#include "oracle/CurrentCalls.h"

namespace kestrin::sim {

struct State;

// One column a client defined on a statement, and its define handle.
struct ColumnDefine {
  std::uint32_t handle = 0;
  Define define;
};

// A statement handle's own state: its text as prepared, its settings, its
// defines, and where the client stands in the rows of its last execute.
struct StatementState {
  bool prepared = false;  // by OCIStmtPrepare2; an allocated statement is not
  std::string sql;
  oci::ub2 type = 0;                         // OCI_ATTR_STMT_TYPE, from the first keyword
  oci::ub4 prefetchRows = 1;                 // what a client library prefetches unless told
  oci::ub4 prefetchMemory = 0;               // kept for OCIAttrGet; rows alone limit prefetch
  std::uint32_t cursor = 0;                  // the server's cursor, opened by the first execute
  std::map<oci::ub4, ColumnDefine> defines;  // by position
  bool executed = false;                     // a query's rows can be fetched
  bool run = false;                          // an execute has succeeded
  bool ended = false;                        // OCI_NO_DATA was given (or the fetch cancelled)
  std::size_t transferred = 0;               // rows the round trips brought: handed out or cached
  bool endKnown = false;                     // the last round trip brought the last row
  long rowCount = 0;                         // rows an INSERT, UPDATE or DELETE processed
};

struct Handle {
  oci::ub4 type = 0;          // OCI_HTYPE_...
  std::uint32_t parent = 0;   // the environment; a define's statement
  int errorCode = 0;          // error handle: its record; environment: why it was not made
  std::uint32_t session = 0;  // service context: the session OCILogon opened;
                              // session handle: the session OCISessionBegin opened
  oci::ub4 position = 0;      // define: its column
  // A logon in steps. Server: whether attached, and to which alias. Service
  // context made by OCIHandleAlloc: the server and session handles set on
  // it. Session handle: its user name and password attributes, and the
  // server handle it was begun through.
  bool attached = false;
  std::string alias;
  std::uint32_t serverHandle = 0;
  std::uint32_t sessionHandle = 0;
  std::string username;
  std::string password;
  std::uint32_t beganOn = 0;
  StatementState statement;               // statement
  std::vector<unsigned char> userMemory;  // the extra memory a client asked for
};

using HandleTable = std::map<std::uint32_t, Handle>;

// The address a client is given for the handle with the number.
void* HandleAddress(std::uint32_t id);

// Makes a handle of the type under the parent; gives its number, or 0 when
// the memory asked for cannot be had. With `extra` above 0 the handle
// carries that much zeroed memory for the client, whose address goes to
// *userMemory when userMemory is not null.
std::uint32_t NewHandle(State& s, oci::ub4 type, std::uint32_t parent, std::size_t extra,
                        void** userMemory);

// The live handle of the type at the address, with *id set to its number;
// null when the address names no live handle of that type.
Handle* FindHandle(State& s, const void* address, oci::ub4 type, std::uint32_t* id = nullptr);

// Frees the handle and what hangs under it: an environment its handles, a
// service context from OCILogon its session, a session handle the session
// begun on it, a server the sessions begun through it, a statement its
// cursor and defines, a define its place on the statement.
void FreeHandle(State& s, std::uint32_t id);

// The server's session a service context works in: the one OCILogon
// opened, or the one begun on the session handle set on it; 0 for none.
std::uint32_t SessionOf(State& s, const Handle& service);

// Ends the sessions begun through the server handle.
void EndSessionsOn(State& s, std::uint32_t server);

// How many handles of each type are live.
HandleCounts CountHandles(const State& s);

}  // namespace kestrin::sim

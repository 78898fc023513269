/*
 * Stores each live handle in State's handles map under a number and gives clients an address
 * computed from that number, which IdAt turns back into the number. FindHandle accepts only
 * addresses of stored handles of the asked type. FreeHandle removes a handle together with what
 * hangs under it.
 */
#include "CurrentHandles.h"

#include <exception>
#include <utility>
#include <vector>

#include "ServerState.h"

namespace kestrin::sim {

namespace {

// Handle addresses start above the lowest page, so that a client that
// touches one faults at once, and lie 16 apart.
constexpr std::uintptr_t kAddressBase = 0x10000;
constexpr std::uintptr_t kAddressStep = 16;

std::uint32_t IdAt(const void* address) {
  const std::uint64_t value = reinterpret_cast<std::uintptr_t>(address);
  // The lower bound refuses null and the base itself, which would decode to number 0; 0x10038
  // leaves 8 over and is refused.
  if (value < kAddressBase + kAddressStep || (value - kAddressBase) % kAddressStep != 0) {
    return 0;
  }
  const std::uint64_t id = (value - kAddressBase) / kAddressStep;
  return id > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(id);
}

}  // namespace

void* HandleAddress(std::uint32_t id) {
  return reinterpret_cast<void*>(kAddressBase + static_cast<std::uintptr_t>(id) * kAddressStep);
}

std::uint32_t NewHandle(State& s, oci::ub4 type, std::uint32_t parent, std::size_t extra,
                        void** userMemory) {
  Handle handle;
  handle.type = type;
  handle.parent = parent;
  // The zero-filled memory is taken before a number is drawn, so a failed request leaves the table
  // as it was.
  try {
    handle.userMemory.resize(extra);
  } catch (const std::exception&) {  // more than there is, or than a vector holds
    return 0;
  }
  const std::uint32_t id = NextId();
  // The user memory pointer set below points into the stored vector, which the map node keeps in
  // place until the handle is erased.
  Handle& made = s.handles[id] = std::move(handle);
  if (userMemory != nullptr) {
    *userMemory = extra > 0 ? made.userMemory.data() : nullptr;
  }
  return id;
}

Handle* FindHandle(State& s, const void* address, oci::ub4 type, std::uint32_t* id) {
  const std::uint32_t number = IdAt(address);
  const auto at = s.handles.find(number);
  if (number == 0 || at == s.handles.end() || at->second.type != type) {
    return nullptr;
  }
  if (id != nullptr) {
    *id = number;
  }
  return &at->second;
}

// An unknown number returns at once, so freeing a handle that a cascade already removed does
// nothing.
void FreeHandle(State& s, std::uint32_t id) {
  const auto at = s.handles.find(id);
  if (at == s.handles.end()) {
    return;
  }
  Handle& handle = at->second;
  switch (handle.type) {
    case oci::kHtypeEnv: {
      // Children are gathered first because freeing them erases map entries the loop would be
      // walking; defines are left to their statement, which erases them itself.
      std::vector<std::uint32_t> children;
      for (const auto& [child, h] : s.handles) {
        if (h.parent == id && h.type != oci::kHtypeDefine) {
          children.push_back(child);
        }
      }
      for (std::uint32_t child : children) {
        FreeHandle(s, child);
      }
      break;
    }
    case oci::kHtypeSvcCtx:
    case oci::kHtypeSession:
      CloseSession(s, handle.session);
      break;
    case oci::kHtypeServer:
      EndSessionsOn(s, id);
      break;
    case oci::kHtypeStmt:
      if (handle.statement.cursor != 0) {
        CloseCursor(s, handle.statement.cursor);
      }
      for (const auto& [position, column] : handle.statement.defines) {
        // Erased directly, not through FreeHandle, whose define case would erase from the map
        // being iterated.
        s.handles.erase(column.handle);
      }
      break;
    case oci::kHtypeDefine:
      if (const auto owner = s.handles.find(handle.parent); owner != s.handles.end()) {
        owner->second.statement.defines.erase(handle.position);
      }
      break;
    default:
      break;
  }
  s.handles.erase(id);
}

std::uint32_t SessionOf(State& s, const Handle& service) {
  if (service.session != 0) {
    return service.session;
  }
  // With no OCILogon session, the session handle set on the service context is used; 0 comes back
  // when that handle is unset, freed or of another type.
  const auto at = s.handles.find(service.sessionHandle);
  return at == s.handles.end() || at->second.type != oci::kHtypeSession ? 0 : at->second.session;
}

void EndSessionsOn(State& s, std::uint32_t server) {
  for (auto& [id, handle] : s.handles) {
    if (handle.type == oci::kHtypeSession && handle.beganOn == server && handle.session != 0) {
      CloseSession(s, handle.session);
      // Cleared so that a later free of this session handle passes 0 to CloseSession rather than
      // the closed session.
      handle.session = 0;
      handle.beganOn = 0;
    }
  }
}

HandleCounts CountHandles(const State& s) {
  HandleCounts counts;
  for (const auto& [id, handle] : s.handles) {
    switch (handle.type) {
      case oci::kHtypeEnv:
        ++counts.environments;
        break;
      case oci::kHtypeError:
        ++counts.errors;
        break;
      case oci::kHtypeSvcCtx:
        ++counts.services;
        break;
      case oci::kHtypeStmt:
        ++counts.statements;
        break;
      case oci::kHtypeDefine:
        ++counts.defines;
        break;
      case oci::kHtypeServer:
        ++counts.servers;
        break;
      case oci::kHtypeSession:
        ++counts.sessions;
        break;
      default:
        break;
    }
  }
  return counts;
}

}  // namespace kestrin::sim

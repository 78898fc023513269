// One loaded module: its RunState, the host seam it runs through, the
// platform it runs on and its way to the database. By default the host is the
// 1.x interface (the services record SetStartupInfo hands over, settings in
// the registry); the native module hands in its own adapter. The exported
// entry points forward to the one Module of the process; tests make their own.
#pragma once

#include <cstdint>

#include "host/AnsiHostServices.h"
#include "host/HostServices.h"
#include "oracle/OracleClient.h"
#include "plugin/RunState.h"
#include "settings/RegistrySettings.h"

namespace kestrin {

class Platform;

class Module {
 public:
  // `calls`: a complete client-library table to use as it is; null binds the
  // platform's client library on the first logon.
  explicit Module(Platform& platform, const OciCalls* calls = nullptr);
  // `calls`: a complete table of the current call set to use as it is.
  Module(Platform& platform, const CurrentCalls& calls);
  // A module that reaches its host through `host` (which must outlive it)
  // instead of the 1.x services record; null `calls` as above.
  Module(Platform& platform, HostServices& host, const OciCalls* calls = nullptr);
  // The same over a table of the current call set.
  Module(Platform& platform, HostServices& host, const CurrentCalls& calls);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // --- The entry points ------------------------------------------------------

  // Keeps a copy of the host's services record (exactly its own size,
  // whatever StructSize says) and forms the settings key path.
  void SetStartupInfo(const PluginStartupInfo* info);
  // Offers the one editor menu item, its text asked anew on every call.
  void GetPluginInfo(PluginInfo* info);
  // Runs the explain command. Always returns the host's invalid handle.
  HostHandle OpenPlugin(int openFrom, std::intptr_t item);
  // The host's shutdown hook and the module's own disconnect operation: logs
  // off a held session and releases the comment-marker tables.
  void ExitFAR();

  // The host's shutdown, which the exported ExitFAR runs: ExitFAR, then the
  // client library is unloaded. The module's destructor never unloads it: it
  // may run while the system unloads the module, where that is unsafe; a
  // host that never calls ExitFAR leaves the library loaded for the life of
  // the process.
  void Shutdown();

  // --- What the stages share -------------------------------------------------

  RunState& State() { return state_; }
  const HostServices& Host() const { return *host_; }
  Platform& System() { return platform_; }
  OracleClient& Oracle() { return oracle_; }

  // Restores the saved screen and takes a new snapshot, so that no progress
  // note stays under the box that follows.
  void RefreshSavedScreen();

 private:
  Platform& platform_;
  RunState state_;
  RegistrySettings registry_{*this};
  AnsiHostServices ansiHost_{state_.HostRecord, registry_};
  HostServices* host_ = &ansiHost_;
  OracleClient oracle_;
};

}  // namespace kestrin

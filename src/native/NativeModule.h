// The native FAR 3 module: the five entry points FAR 3 calls, over the same
// Module (the same ten stages) as the 1.x module, reached through the native
// adapter, with the Oracle client's texts in UTF-8. It tells FAR its GUID,
// title, description, author, version and the oldest FAR 3 build it runs on,
// and offers one item in the editor's plugin menu. The exported functions
// forward to the one NativeModule of the process; tests make their own.
#pragma once

#include "native/Far3Abi.h"
#include "native/NativeHostServices.h"
#include "plugin/Module.h"

namespace kestrin {

class Platform;

class NativeModule {
 public:
  // `calls` as for Module: null binds the platform's client library on the
  // first logon.
  explicit NativeModule(Platform& platform, const OciCalls* calls = nullptr);
  NativeModule(Platform& platform, const CurrentCalls& calls);
  NativeModule(const NativeModule&) = delete;
  NativeModule& operator=(const NativeModule&) = delete;

  // The plugin's identity; FAR refuses a FAR 3 older than MinFarVersion.
  void GetGlobalInfo(far3::GlobalInfo* info);
  // Keeps a copy of the host's record, as much of it as the host's size says
  // and ours holds, the rest zero. A record too short for the services the
  // module calls leaves the module unusable: Open does nothing then.
  void SetStartupInfo(const far3::PluginStartupInfo* info);
  // One item, with its own GUID, in the editor's plugin menu only. The text
  // is the host's own, which lives until the language changes, when FAR asks
  // again.
  void GetPluginInfo(far3::PluginInfo* info);
  // Runs the explain command, the first time in the process after the 1.x
  // module's settings have been imported (once ever). Always returns null:
  // no panel is opened.
  far3::Handle Open(const far3::OpenInfo* info);
  // Logs off a held session and unloads the client library.
  void Exit(const far3::ExitInfo* info);

  Module& Core() { return module_; }

  static const far3::Guid kPluginGuid;
  static const far3::Guid kMenuGuid;
  // The oldest FAR 3 whose interface the module uses: every record and
  // service it calls has had its present layout since build 2927.
  static constexpr far3::VersionInfo kMinFarVersion = {3, 0, 0, 2927, 0};

 private:
  far3::PluginStartupInfo record_{};
  bool usable_ = false;
  NativeHostServices host_{kPluginGuid, record_};
  Module module_;
  const char16_t* menuText_ = nullptr;
};

}  // namespace kestrin

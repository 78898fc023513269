// The native FAR 3 module's five exported entry points. Each forwards to the
// one NativeModule of the process, which runs on the platform the module was
// built for. As in the 1.x module, the client library is unloaded by
// ExitFARW, never while the system unloads the module.
#include "Export.h"
#include "native/NativeModule.h"
#include "platform/Platform.h"

namespace {

kestrin::NativeModule& TheModule() {
  static kestrin::NativeModule module(kestrin::NativePlatform());
  return module;
}

}  // namespace

extern "C" {

KESTRIN_EXPORT void KESTRIN_HOST_CALL GetGlobalInfoW(kestrin::far3::GlobalInfo* info) {
  TheModule().GetGlobalInfo(info);
}

KESTRIN_EXPORT void KESTRIN_HOST_CALL
SetStartupInfoW(const kestrin::far3::PluginStartupInfo* info) {
  TheModule().SetStartupInfo(info);
}

KESTRIN_EXPORT void KESTRIN_HOST_CALL GetPluginInfoW(kestrin::far3::PluginInfo* info) {
  TheModule().GetPluginInfo(info);
}

KESTRIN_EXPORT kestrin::far3::Handle KESTRIN_HOST_CALL OpenW(const kestrin::far3::OpenInfo* info) {
  return TheModule().Open(info);
}

KESTRIN_EXPORT void KESTRIN_HOST_CALL ExitFARW(const kestrin::far3::ExitInfo* info) {
  TheModule().Exit(info);
}

}  // extern "C"

// A module wired to the fake host and the fake platform, as the tests of every
// area use it.
#pragma once

#include <memory>

#include "fakes/FakeHost.h"
#include "fakes/FakePlatform.h"
#include "plugin/Module.h"

namespace kestrin::test {

struct TestModule {
  FakeHost host;
  FakePlatform platform;
  std::unique_ptr<Module> module;

  // `calls`: the client library the module uses; null binds the fake
  // platform's table on the first logon.
  explicit TestModule(const OciCalls* calls = nullptr)
      : module(std::make_unique<Module>(platform, calls)) {
    Wire();
  }

  // A module over a table of the current call set.
  explicit TestModule(const CurrentCalls& calls)
      : module(std::make_unique<Module>(platform, calls)) {
    Wire();
  }

  // The host's viewer reads and deletes the platform's files in memory.
  void Wire() {
    host.readFile = [this](const std::string& path) { return platform.FileContent(path); };
    host.removeFile = [this](const std::string& path) { platform.memory.RemoveFile(path); };
    module->SetStartupInfo(&host.Record());
  }

  RunState& State() { return module->State(); }
  HostHandle Run() { return module->OpenPlugin(0, 0); }
};

}  // namespace kestrin::test

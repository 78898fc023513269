// One default explain command against the simulated server, carried by each
// of the client's call sets in turn, for plans of 3, 10 and 30 rows, with no
// network delay and with 20 ms per round trip: the round trips per command
// and the wall time per command. The round trips decide the time on any real
// network; the current call set brings a query's rows back with its execute,
// where the version-7 calls fetch one row per round trip.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OracleSim.h"
#include "fakes/FakeHost.h"
#include "fakes/FakePlatform.h"
#include "plugin/Module.h"

namespace kestrin {
namespace {

// A plan of `rows` steps over EMP and DEPT: the statement, then nested loops
// down a chain of table accesses, so that the index report covers both.
std::vector<sim::PlanRow> Plan(int rows) {
  std::vector<sim::PlanRow> plan;
  sim::PlanRow root;
  root.operation = "SELECT STATEMENT";
  root.optimizer = "RULE";
  root.id = 0;
  plan.push_back(root);
  for (int id = 1; id < rows; ++id) {
    sim::PlanRow step;
    const bool leaf = id == rows - 1 || id % 3 == 0;
    step.operation = leaf ? "TABLE ACCESS" : "NESTED LOOPS";
    step.options = leaf ? "FULL" : "";
    step.objectOwner = leaf ? "SCOTT" : "";
    step.objectName = leaf ? (id % 2 == 0 ? "EMP" : "DEPT") : "";
    step.id = id;
    step.parentId = id - 1;
    step.position = 1;
    plan.push_back(step);
  }
  return plan;
}

enum Api { kV7 = 0, kCurrent = 1 };

void BM_DefaultCommand(benchmark::State& bench) {
  const auto api = static_cast<Api>(bench.range(0));
  const int planRows = static_cast<int>(bench.range(1));
  const auto latency = std::chrono::milliseconds(bench.range(2));
  sim::Reset();

  test::FakeHost host;
  test::FakePlatform platform;
  host.readFile = [&](const std::string& path) { return platform.FileContent(path); };
  host.removeFile = [&](const std::string& path) { platform.memory.RemoveFile(path); };
  host.SelectLines(
      {"select e.ename, d.dname", "  from emp e, dept d", "  where e.deptno = d.deptno"});
  auto owned = api == kV7 ? std::make_unique<Module>(platform, &sim::SimCalls())
                          : std::make_unique<Module>(platform, sim::SimCurrentCalls());
  Module& module = *owned;
  module.SetStartupInfo(&host.Record());
  RunState& state = module.State();
  SetText(state.User, "scott");
  SetText(state.Password, "tiger");
  SetText(state.PlanTable, "plan_table");
  state.BuildIfNotExist = 1;
  state.AutoDisconnect = 1;
  state.SettingsLoaded = 1;

  // The first command creates the plan table; the commands measured find it.
  sim::SetPlanOverride(Plan(planRows));
  module.OpenPlugin(0, 0);
  if (host.Of(test::HostCall::Viewer).size() != 1) {
    bench.SkipWithError("the command did not reach the viewer");
    return;
  }
  sim::SetLatency(latency);

  long commands = 0;
  const long before = sim::RoundTrips();
  for (auto _ : bench) {
    bench.PauseTiming();
    host.ClearCalls();
    sim::ClearCallLog();
    sim::SetPlanOverride(Plan(planRows));
    bench.ResumeTiming();
    module.OpenPlugin(0, 0);
    ++commands;
  }
  if (host.Of(test::HostCall::Viewer).size() != 1 || host.Boxes().size() != 2)
    bench.SkipWithError("a measured command did not reach the viewer");
  bench.counters["round_trips/command"] =
      static_cast<double>(sim::RoundTrips() - before) / static_cast<double>(commands);
  bench.SetLabel(std::string(api == kV7 ? "v7" : "current") + ", " + std::to_string(planRows) +
                 "-row plan, " + std::to_string(bench.range(2)) + " ms/round trip");
  module.Shutdown();
  sim::Reset();
}

void Arguments(benchmark::internal::Benchmark* b) {
  for (int latency : {0, 20}) {
    for (int rows : {3, 10, 30}) {
      for (int api : {kV7, kCurrent})
        b->Args({api, rows, latency});
    }
  }
}

BENCHMARK(BM_DefaultCommand)
    ->Apply(Arguments)
    ->ArgNames({"api", "plan", "ms"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace
}  // namespace kestrin

BENCHMARK_MAIN();

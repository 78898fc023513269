// The loadable client library: both call sets exported under Oracle's
// names, configured from the environment on first use, with a state of its
// own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "OracleSim.h"

namespace kestrin::sim::testing {
namespace {

TEST(LibraryTest, ExportsBothCallSetsAndReadsTheEnvironment) {
  const std::string log = ::testing::TempDir() + "kestrin-sim-library-log.txt";
  std::remove(log.c_str());
  setenv("KESTRIN_SIM_FAIL", "oopen#2=1000,OCIStmtExecute#1=942", 1);
  setenv("KESTRIN_SIM_LOG", log.c_str(), 1);
  void* library = dlopen(KESTRIN_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();

  void* entries[10] = {};
  for (std::size_t i = 0; i < 10; ++i) {
    entries[i] = dlsym(library, kOciCallExports[i].name);
    ASSERT_NE(entries[i], nullptr) << kOciCallExports[i].name;
  }
  OciCalls oci;
  oci.olog = reinterpret_cast<OlogFn>(entries[0]);
  oci.oopen = reinterpret_cast<OopenFn>(entries[1]);
  oci.oparse = reinterpret_cast<OparseFn>(entries[2]);
  oci.oexec = reinterpret_cast<OexecFn>(entries[3]);
  oci.odefin = reinterpret_cast<OdefinFn>(entries[4]);
  oci.ofetch = reinterpret_cast<OfetchFn>(entries[5]);
  oci.ocom = reinterpret_cast<OcomFn>(entries[6]);
  oci.oclose = reinterpret_cast<OcloseFn>(entries[7]);
  oci.ologof = reinterpret_cast<OlogofFn>(entries[8]);
  oci.oerhms = reinterpret_cast<OerhmsFn>(entries[9]);

  Reset();
  LogonArea lda{};
  HostDataArea hda{};
  CursorArea cda{};
  char buf[64] = {};
  ASSERT_EQ(oci.olog(&lda, &hda, "shop/shop@demo", -1, nullptr, -1, nullptr, -1, 0), 0);
  ASSERT_EQ(oci.oopen(&cda, &lda, nullptr, -1, -1, nullptr, -1), 0);
  ASSERT_EQ(oci.oparse(&cda, "select name from customers where customer_id = 3", -1, 1, 1), 0);
  ASSERT_EQ(oci.odefin(&cda, 1, buf, sizeof buf, kExtTypeString, -1, nullptr, nullptr, -1, -1,
                       nullptr, nullptr),
            0);
  ASSERT_EQ(oci.oexec(&cda), 0);
  EXPECT_EQ(oci.ofetch(&cda), 0);
  EXPECT_STREQ(buf, "Lumen & Sons");
  EXPECT_EQ(oci.ofetch(&cda), kFetchNoMore);
  EXPECT_EQ(oci.ocom(&lda), 0);
  EXPECT_EQ(oci.oclose(&cda), 0);
  CursorArea second{};
  EXPECT_EQ(oci.oopen(&second, &lda, nullptr, -1, -1, nullptr, -1), 1000);
  EXPECT_EQ(CursorReturnCode(second), 1000);
  EXPECT_GT(oci.oerhms(&lda, 1000, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "ORA-01000: maximum open cursors exceeded\n");
  EXPECT_EQ(oci.ologof(&lda), 0);

  void* current[kCurrentCallCount] = {};
  for (std::size_t i = 0; i < kCurrentCallCount; ++i) {
    current[i] = dlsym(library, kCurrentCallNames[i]);
    ASSERT_NE(current[i], nullptr) << kCurrentCallNames[i];
  }
  CurrentCalls c8;
  AssignCurrentCalls(c8, current);
  oci::Env* env = nullptr;
  void* err = nullptr;
  oci::SvcCtx* svc = nullptr;
  oci::Stmt* stmt = nullptr;
  const std::string_view sql = "select 1 from dual";
  ASSERT_EQ(c8.envCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr), oci::kSuccess);
  ASSERT_EQ(c8.handleAlloc(env, &err, oci::kHtypeError, 0, nullptr), oci::kSuccess);
  auto* error = static_cast<oci::Error*>(err);
  auto* text = reinterpret_cast<const oci::OraText*>("scott");
  ASSERT_EQ(c8.logon(env, error, &svc, text, 5, reinterpret_cast<const oci::OraText*>("tiger"), 5,
                     nullptr, 0),
            oci::kSuccess);
  ASSERT_EQ(c8.stmtPrepare2(svc, &stmt, error, reinterpret_cast<const oci::OraText*>(sql.data()),
                            static_cast<oci::ub4>(sql.size()), nullptr, 0, oci::kNativeSyntax, 0),
            oci::kSuccess);
  EXPECT_EQ(c8.stmtExecute(svc, stmt, error, 0, 0, nullptr, nullptr, 0), oci::kError);
  oci::sb4 code = 0;
  EXPECT_EQ(c8.errorGet(err, 1, nullptr, &code, nullptr, 0, oci::kHtypeError), oci::kSuccess);
  EXPECT_EQ(code, 942);
  EXPECT_EQ(c8.stmtRelease(stmt, error, nullptr, 0, 0), oci::kSuccess);
  EXPECT_EQ(c8.logoff(svc, error), oci::kSuccess);
  EXPECT_EQ(c8.handleFree(env, oci::kHtypeEnv), oci::kSuccess);

  // The library keeps its own state: nothing reached the in-process one.
  EXPECT_TRUE(CallLog().empty());
  EXPECT_EQ(RoundTrips(), 0);
  EXPECT_EQ(LiveHandles(), HandleCounts{});
  std::ifstream in(log);
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
  }
  EXPECT_EQ(lines, 12 + 9);

  dlclose(library);
  unsetenv("KESTRIN_SIM_FAIL");
  unsetenv("KESTRIN_SIM_LOG");
  std::remove(log.c_str());
}

}  // namespace
}  // namespace kestrin::sim::testing

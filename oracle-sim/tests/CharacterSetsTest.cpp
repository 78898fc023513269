// The server's data in AL32UTF8 as each call set's client reaches it: the
// current calls' environment in AL32UTF8 (or NLS_LANG's) and no other set,
// and the version-7 client's text in NLS_LANG's set, converted both ways.
#include <gtest/gtest.h>

#include <string>

#include "CurrentSession.h"
#include "SimSession.h"
#include "fakes/ScopedEnv.h"

namespace kestrin::sim::testing {
namespace {

using CharacterSetsTest = SimTest;
using kestrin::test::ScopedEnv;

TEST_F(CharacterSetsTest, TheCurrentCallsTakeAnAl32Utf8EnvironmentAndRefuseOtherSets) {
  for (const oci::ub2 set : {oci::ub2{0}, oci::ub2{873}}) {
    oci::Env* env = nullptr;
    EXPECT_EQ(Oci8().envNlsCreate(&env, oci::kDefault, nullptr, nullptr, nullptr, nullptr, 0,
                                  nullptr, set, set),
              oci::kSuccess);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(Oci8().handleFree(env, oci::kHtypeEnv), oci::kSuccess);
  }
  oci::Env* env = nullptr;
  EXPECT_EQ(Oci8().envNlsCreate(&env, oci::kDefault, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                1000, 1000),
            oci::kError);
  ASSERT_NE(env, nullptr);
  oci::sb4 code = 0;
  char text[128] = {};
  EXPECT_EQ(Oci8().errorGet(env, 1, nullptr, &code, reinterpret_cast<oci::OraText*>(text),
                            sizeof text, oci::kHtypeEnv),
            oci::kSuccess);
  EXPECT_EQ(code, 12715);
  EXPECT_STREQ(text, "ORA-12715: invalid character set specified\n");
  Oci8().handleFree(env, oci::kHtypeEnv);
}

// A statement in CL8MSWIN1251 arrives as UTF-8 and what it stored comes
// back in 1251; a character 1251 lacks comes back as '?'.
TEST_F(CharacterSetsTest, TheVersion7ClientConvertsNlsLangsSetBothWays) {
  {
    ScopedEnv utf8("NLS_LANG", "AMERICAN_AMERICA.AL32UTF8");
    SimSession s;
    ASSERT_EQ(s.logon, 0);
    ASSERT_EQ(s.Run("create table names (name varchar2(40))"), 0);
    ASSERT_EQ(s.Run("insert into names values ('caf\xC3\xA9')"), 0);
  }
  ScopedEnv cyrillic("NLS_LANG", "RUSSIAN_CIS.CL8MSWIN1251");
  SimSession s;
  ASSERT_EQ(s.logon, 0);
  ClearCallLog();
  ASSERT_EQ(s.Run("insert into names values ('\xA8\xEB\xEA\xE0')"), 0);
  bool seen = false;
  for (const CallRecord& call : CallLog())
    seen |= call.name == "oparse" &&
            call.sql == "insert into names values ('\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0')";
  EXPECT_TRUE(seen);
  const Fetched f = s.Query("select name from names order by name", 1);
  ASSERT_EQ(f.error, 0);
  EXPECT_EQ(f.rows, (std::vector<std::vector<std::string>>{{"caf?"}, {"\xA8\xEB\xEA\xE0"}}));
}

TEST_F(CharacterSetsTest, AnNlsLangTheClientDoesNotKnowFailsTheLogon) {
  ScopedEnv unknown("NLS_LANG", "JAPANESE_JAPAN.JA16SJIS");
  SimSession s;
  EXPECT_EQ(s.logon, 12705);
}

}  // namespace
}  // namespace kestrin::sim::testing

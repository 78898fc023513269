// Plans as a DBA reads them: a statement, the user who explains it, and
// the plan's lines as an indented tree (operation, options, object). A
// table of such cases is run by the parameterised PlannerTest.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SimSession.h"

namespace kestrin::sim::testing {

// Explains a statement as the user; gives the plan as an indented tree.
inline std::vector<std::string> PlanTree(const std::string& user, const std::string& statement,
                                         int* error = nullptr) {
  const std::string who = user;
  if (Execute(who, "select * from plan_table") == 942) {
    EXPECT_EQ(Execute(who, Format(kCreatePlanTable, {"plan_table"})), 0);
  }
  EXPECT_EQ(Execute(who, "delete from plan_table"), 0);
  const int rc = Execute(who, "explain plan for " + statement);
  if (error != nullptr) {
    *error = rc;
  } else {
    EXPECT_EQ(rc, 0) << statement;
  }
  std::vector<std::string> lines;
  for (const auto& row :
       QueryRows(who,
                 "select lpad(' ',2*(level-1))||operation||decode(options,null,'',' '||options)"
                 "||decode(object_name,null,'',' '||object_name) from plan_table "
                 "start with id = 0 connect by prior id = parent_id")) {
    lines.push_back(row[0]);
  }
  return lines;
}

struct PlanCase {
  const char* name;
  const char* user;
  const char* statement;
  std::vector<std::string> tree;
};

inline void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.statement;
}

// Each file's tables of cases are instantiated over this suite; its one
// test is in PlannerTest.cpp.
class PlannerTest : public SimTest, public ::testing::WithParamInterface<PlanCase> {};

inline std::string CaseName(const ::testing::TestParamInfo<PlanCase>& info) {
  return info.param.name;
}

}  // namespace kestrin::sim::testing

// The rule-based optimizer's choices beyond single index probes: IN
// subqueries made joins, the subqueries a FILTER runs, MIN/MAX at an
// index's end, indexes read backwards, grouping without a sort, the
// AND-EQUAL merge of single-column indexes, named views, and the hints that
// steer access paths, join orders and join methods. Each case is a
// statement and the plan a DBA expects, as an indented tree.
#include <gtest/gtest.h>

#include "PlanCases.h"

namespace kestrin::sim::testing {
namespace {

// `col IN (subquery)` without correlation is a join: the subquery's table
// joined where its column is a unique key, else the view of its distinct
// rows (VW_NSO_n) drives and the outer table is probed by the IN column.
const PlanCase kInSubqueryPlans[] = {
    {"DistinctRowsDriveTheProbe",
     "shop",
     "select name from customers where customer_id in (select customer_id from orders where "
     "status = 'OPEN')",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    VIEW VW_NSO_1", "      SORT UNIQUE",
      "        TABLE ACCESS BY INDEX ROWID ORDERS", "          INDEX RANGE SCAN ORDERS_STATUS",
      "    TABLE ACCESS BY INDEX ROWID CUSTOMERS", "      INDEX UNIQUE SCAN PK_CUSTOMERS"}},
    {"UniqueKeyIsAPlainJoin",
     "shop",
     "select order_id from orders where customer_id in (select customer_id from customers where "
     "country = 'DE')",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS BY INDEX ROWID CUSTOMERS",
      "      INDEX RANGE SCAN CUSTOMERS_COUNTRY_CITY", "    TABLE ACCESS BY INDEX ROWID ORDERS",
      "      INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"NoIndexOnTheInColumnIsASortMerge",
     "scott",
     "select ename from emp where deptno in (select deptno from emp where job = 'CLERK')",
     {"SELECT STATEMENT", "  MERGE JOIN", "    SORT JOIN", "      VIEW VW_NSO_1",
      "        SORT UNIQUE", "          TABLE ACCESS FULL EMP", "    SORT JOIN",
      "      TABLE ACCESS FULL EMP"}},
    {"DistinctSubqueryIsSortedOnce",
     "shop",
     "select name from customers where customer_id in (select distinct customer_id from orders)",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    VIEW VW_NSO_1", "      SORT UNIQUE",
      "        TABLE ACCESS FULL ORDERS", "    TABLE ACCESS BY INDEX ROWID CUSTOMERS",
      "      INDEX UNIQUE SCAN PK_CUSTOMERS"}},
    {"InUpdate",
     "shop",
     "update customers set city = upper(city) where customer_id in (select customer_id from "
     "orders where status = 'OPEN')",
     {"UPDATE STATEMENT", "  UPDATE CUSTOMERS", "    NESTED LOOPS", "      VIEW VW_NSO_1",
      "        SORT UNIQUE", "          TABLE ACCESS BY INDEX ROWID ORDERS",
      "            INDEX RANGE SCAN ORDERS_STATUS", "      TABLE ACCESS BY INDEX ROWID CUSTOMERS",
      "        INDEX UNIQUE SCAN PK_CUSTOMERS"}},
    {"InDelete",
     "shop",
     "delete from order_lines where product_code in (select product_code from products where "
     "supplier = 'Bergen Steel')",
     {"DELETE STATEMENT", "  DELETE ORDER_LINES", "    NESTED LOOPS",
      "      TABLE ACCESS BY INDEX ROWID PRODUCTS", "        INDEX RANGE SCAN PRODUCTS_SUPPLIER",
      "      INDEX RANGE SCAN ORDER_LINES_PRODUCT"}},
    {"InBesideAJoin",
     "scott",
     "select e.ename, d.dname from emp e, dept d where e.deptno = d.deptno and e.empno in "
     "(select mgr from emp where job = 'CLERK')",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    NESTED LOOPS", "      VIEW VW_NSO_1",
      "        SORT UNIQUE", "          TABLE ACCESS FULL EMP",
      "      TABLE ACCESS BY INDEX ROWID EMP", "        INDEX UNIQUE SCAN PK_EMP",
      "    TABLE ACCESS BY INDEX ROWID DEPT", "      INDEX UNIQUE SCAN PK_DEPT"}},
    // A FILTER stays where the subquery must run for each row.
    {"NotInStaysAFilter",
     "shop",
     "select name from customers where customer_id not in (select customer_id from orders where "
     "status = 'OPEN')",
     {"SELECT STATEMENT", "  FILTER", "    TABLE ACCESS FULL CUSTOMERS",
      "    TABLE ACCESS BY INDEX ROWID ORDERS", "      INDEX RANGE SCAN ORDERS_STATUS"}},
    {"CorrelatedInProbesByTheInColumn",
     "shop",
     "select o.order_id from orders o where o.order_id in (select l.order_id from order_lines l "
     "where l.quantity > o.total)",
     {"SELECT STATEMENT", "  FILTER", "    TABLE ACCESS FULL ORDERS",
      "    TABLE ACCESS BY INDEX ROWID ORDER_LINES", "      INDEX RANGE SCAN PK_ORDER_LINES"}},
    {"CorrelationBeatsARangeOnAnotherIndex",
     "shop",
     "select o.order_id from orders o where exists (select 1 from order_lines l where "
     "l.order_id = o.order_id and l.product_code like 'H%')",
     {"SELECT STATEMENT", "  FILTER", "    TABLE ACCESS FULL ORDERS",
      "    TABLE ACCESS BY INDEX ROWID ORDER_LINES", "      INDEX RANGE SCAN PK_ORDER_LINES"}},
    {"InUnderOrStaysAFilter",
     "scott",
     "select ename from emp where job = 'CLERK' or deptno in (select deptno from dept where loc "
     "= 'DALLAS')",
     {"SELECT STATEMENT", "  FILTER", "    TABLE ACCESS FULL EMP",
      "    TABLE ACCESS BY INDEX ROWID DEPT", "      INDEX UNIQUE SCAN PK_DEPT"}},
};

INSTANTIATE_TEST_SUITE_P(InSubqueries, PlannerTest, ::testing::ValuesIn(kInSubqueryPlans),
                         CaseName);

// MIN or MAX of an index's leading column, alone in the select list of a
// table without WHERE, reads one end of the index.
const PlanCase kMinMaxPlans[] = {
    {"MaxOfTheKey",
     "scott",
     "select max(empno) from emp",
     {"SELECT STATEMENT", "  SORT AGGREGATE", "    INDEX FULL SCAN (MIN/MAX) PK_EMP"}},
    {"MinOfACompositeKeysLeadingColumn",
     "shop",
     "select min(customer_id) from orders",
     {"SELECT STATEMENT", "  SORT AGGREGATE", "    INDEX FULL SCAN (MIN/MAX) ORDERS_CUSTOMER"}},
    {"MaxOfTheKeyPlusAConstant",
     "scott",
     "select max(empno + 1) from emp",
     {"SELECT STATEMENT", "  SORT AGGREGATE", "    INDEX FULL SCAN (MIN/MAX) PK_EMP"}},
    {"NotTheLeadingColumn",
     "shop",
     "select max(order_date) from orders",
     {"SELECT STATEMENT", "  SORT AGGREGATE", "    TABLE ACCESS FULL ORDERS"}},
    {"NotWithAWhereClause",
     "scott",
     "select max(empno) from emp where deptno = 10",
     {"SELECT STATEMENT", "  SORT AGGREGATE", "    TABLE ACCESS FULL EMP"}},
    {"NotWithASecondItem",
     "scott",
     "select min(empno), max(empno) from emp",
     {"SELECT STATEMENT", "  SORT AGGREGATE", "    TABLE ACCESS FULL EMP"}},
    {"NotWithGroupBy",
     "scott",
     "select max(empno) from emp group by deptno",
     {"SELECT STATEMENT", "  SORT GROUP BY", "    TABLE ACCESS FULL EMP"}},
    {"NotUnderFull",
     "scott",
     "select /*+ FULL(emp) */ max(empno) from emp",
     {"SELECT STATEMENT", "  SORT AGGREGATE", "    TABLE ACCESS FULL EMP"}},
};

INSTANTIATE_TEST_SUITE_P(MinMax, PlannerTest, ::testing::ValuesIn(kMinMaxPlans), CaseName);

// The direction an index is read in: as a hint says, or backwards for a
// descending ORDER BY.
const PlanCase kDirectionPlans[] = {
    {"IndexDescWithStopKey",
     "scott",
     "select /*+ INDEX_DESC(e pk_emp) */ ename from emp e where empno < 7900 and rownum = 1",
     {"SELECT STATEMENT", "  COUNT STOPKEY", "    TABLE ACCESS BY INDEX ROWID EMP",
      "      INDEX RANGE SCAN DESCENDING PK_EMP"}},
    {"IndexDescWithoutACondition",
     "scott",
     "select /*+ INDEX_DESC(e) */ empno from emp e",
     {"SELECT STATEMENT", "  INDEX FULL SCAN DESCENDING PK_EMP"}},
    {"IndexDescServesADescendingOrderBy",
     "scott",
     "select /*+ INDEX_DESC(e pk_emp) */ empno, ename from emp e where empno > 7800 order by "
     "empno desc",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP",
      "    INDEX RANGE SCAN DESCENDING PK_EMP"}},
    {"IndexDescThenAnAscendingOrderBySorts",
     "scott",
     "select /*+ INDEX_DESC(e pk_emp) */ empno, ename from emp e where empno > 7800 order by "
     "empno",
     {"SELECT STATEMENT", "  SORT ORDER BY", "    TABLE ACCESS BY INDEX ROWID EMP",
      "      INDEX RANGE SCAN DESCENDING PK_EMP"}},
    {"IndexAscKeepsItsDirection",
     "scott",
     "select /*+ INDEX_ASC(e pk_emp) */ empno, ename from emp e where empno > 7800 order by "
     "empno desc",
     {"SELECT STATEMENT", "  SORT ORDER BY", "    TABLE ACCESS BY INDEX ROWID EMP",
      "      INDEX RANGE SCAN PK_EMP"}},
    {"IndexDescOfAnotherTableIsIgnored",
     "scott",
     "select /*+ INDEX_DESC(e pk_dept) */ ename from emp e where empno < 7900",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX RANGE SCAN PK_EMP"}},
    {"OrderByDescendingReadsTheIndexBackwards",
     "scott",
     "select empno from emp order by empno desc",
     {"SELECT STATEMENT", "  INDEX FULL SCAN DESCENDING PK_EMP"}},
    {"OrderByDescendingAfterTheFixedPart",
     "shop",
     "select * from orders where customer_id = 2 order by customer_id desc, order_date desc",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID ORDERS",
      "    INDEX RANGE SCAN DESCENDING ORDERS_CUSTOMER"}},
};

INSTANTIATE_TEST_SUITE_P(Directions, PlannerTest, ::testing::ValuesIn(kDirectionPlans), CaseName);

// GROUP BY over rows that already come in the order of its keys groups
// them as they come.
const PlanCase kGroupPlans[] = {
    {"GroupByTheRangeScansKey",
     "shop",
     "select customer_id, count(*) from orders where customer_id > 0 group by customer_id",
     {"SELECT STATEMENT", "  SORT GROUP BY NOSORT", "    INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"GroupByAfterTheFixedPart",
     "shop",
     "select order_date, count(*) from orders where customer_id = 1 group by order_date",
     {"SELECT STATEMENT", "  SORT GROUP BY NOSORT", "    INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"GroupByTheKeyInAnotherOrderThenOrderBy",
     "shop",
     "select order_date, customer_id, count(*) from orders where customer_id > 0 group by "
     "order_date, customer_id order by customer_id, order_date",
     {"SELECT STATEMENT", "  SORT GROUP BY NOSORT", "    INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"GroupByASecondColumnAloneSorts",
     "shop",
     "select order_date, count(*) from orders where customer_id > 0 group by order_date",
     {"SELECT STATEMENT", "  SORT GROUP BY", "    INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"GroupByOverAFullScanSorts",
     "scott",
     "select empno, count(*) from emp group by empno",
     {"SELECT STATEMENT", "  SORT GROUP BY", "    TABLE ACCESS FULL EMP"}},
    {"GroupByOverTheDrivingTablesOrder",
     "scott",
     "select e.empno, count(*) from emp e, dept d where e.deptno = d.deptno and e.empno > 7000 "
     "group by e.empno",
     {"SELECT STATEMENT", "  SORT GROUP BY NOSORT", "    NESTED LOOPS",
      "      TABLE ACCESS BY INDEX ROWID EMP", "        INDEX RANGE SCAN PK_EMP",
      "      INDEX UNIQUE SCAN PK_DEPT"}},
};

INSTANTIATE_TEST_SUITE_P(Grouping, PlannerTest, ::testing::ValuesIn(kGroupPlans), CaseName);

// Equalities on several single-column non-unique indexes of one table, with
// nothing better: the indexes' rowids are merged (AND-EQUAL).
const PlanCase kAndEqualPlans[] = {
    {"OneSingleColumnIndexBeatsAKeysLeadingPart",
     "shop",
     "select * from orders where customer_id = 1 and status = 'OPEN'",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID ORDERS",
      "    INDEX RANGE SCAN ORDERS_STATUS"}},
    {"TwoIndexes",
     "shop",
     "select name from products where category = 'HOOK' and supplier = 'Bergen Steel'",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID PRODUCTS", "    AND-EQUAL",
      "      INDEX RANGE SCAN PRODUCTS_CATEGORY", "      INDEX RANGE SCAN PRODUCTS_SUPPLIER"}},
    {"TheIndexesAlone",
     "shop",
     "select count(*) from products where supplier = 'Bergen Steel' and category = 'HOOK'",
     {"SELECT STATEMENT", "  SORT AGGREGATE", "    AND-EQUAL",
      "      INDEX RANGE SCAN PRODUCTS_CATEGORY", "      INDEX RANGE SCAN PRODUCTS_SUPPLIER"}},
    {"ARangeIsNotMerged",
     "shop",
     "select name from products where category = 'HOOK' and supplier > 'B'",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID PRODUCTS",
      "    INDEX RANGE SCAN PRODUCTS_CATEGORY"}},
    {"TheUniqueKeyIsBetter",
     "shop",
     "select name from products where product_code = 'HOOK-S' and category = 'HOOK' and "
     "supplier = 'Bergen Steel'",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID PRODUCTS",
      "    INDEX UNIQUE SCAN PK_PRODUCTS"}},
    {"DrivingAJoin",
     "shop",
     "select l.order_id from order_lines l, products p where p.product_code = l.product_code and "
     "p.category = 'HOOK' and p.supplier = 'Bergen Steel'",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS BY INDEX ROWID PRODUCTS",
      "      AND-EQUAL", "        INDEX RANGE SCAN PRODUCTS_CATEGORY",
      "        INDEX RANGE SCAN PRODUCTS_SUPPLIER", "    INDEX RANGE SCAN ORDER_LINES_PRODUCT"}},
    {"HintedOverTheUniqueKey",
     "shop",
     "select /*+ AND_EQUAL(p products_category products_supplier) */ name from products p where "
     "product_code = 'HOOK-S' and category = 'HOOK' and supplier = 'Bergen Steel'",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID PRODUCTS", "    AND-EQUAL",
      "      INDEX RANGE SCAN PRODUCTS_CATEGORY", "      INDEX RANGE SCAN PRODUCTS_SUPPLIER"}},
    {"HintWithAnUnusableIndexIsIgnored",
     "shop",
     "select /*+ AND_EQUAL(p products_category products_supplier) */ name from products p where "
     "category = 'HOOK' and supplier like 'B%'",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID PRODUCTS",
      "    INDEX RANGE SCAN PRODUCTS_CATEGORY"}},
    {"AnIndexHintNamesOne",
     "shop",
     "select /*+ INDEX(p products_supplier) */ name from products p where category = 'HOOK' and "
     "supplier = 'Bergen Steel'",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID PRODUCTS",
      "    INDEX RANGE SCAN PRODUCTS_SUPPLIER"}},
};

INSTANTIATE_TEST_SUITE_P(AndEqual, PlannerTest, ::testing::ValuesIn(kAndEqualPlans), CaseName);

// The demo's named views: OPEN_ORDERS merges into the query that reads it,
// CUSTOMER_TOTALS (GROUP BY) is read through a VIEW step of its name.
const PlanCase kNamedViewPlans[] = {
    {"MergedIntoTheQuery",
     "shop",
     "select order_id from open_orders where customer_id = 1",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID ORDERS",
      "    INDEX RANGE SCAN ORDERS_STATUS"}},
    {"MergedAndJoined",
     "scott",
     "select c.name, o.total from shop.open_orders o, shop.customers c where c.customer_id = "
     "o.customer_id",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS BY INDEX ROWID ORDERS",
      "      INDEX RANGE SCAN ORDERS_STATUS", "    TABLE ACCESS BY INDEX ROWID CUSTOMERS",
      "      INDEX UNIQUE SCAN PK_CUSTOMERS"}},
    {"FormedFirst",
     "shop",
     "select c.name, t.total from customers c, customer_totals t where t.customer_id = "
     "c.customer_id",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    VIEW CUSTOMER_TOTALS", "      SORT GROUP BY",
      "        TABLE ACCESS FULL ORDERS", "    TABLE ACCESS BY INDEX ROWID CUSTOMERS",
      "      INDEX UNIQUE SCAN PK_CUSTOMERS"}},
    {"FormedFirstAlone",
     "scott",
     "select * from shop.customer_totals",
     {"SELECT STATEMENT", "  VIEW CUSTOMER_TOTALS", "    SORT GROUP BY",
      "      TABLE ACCESS FULL ORDERS"}},
};

INSTANTIATE_TEST_SUITE_P(NamedViews, PlannerTest, ::testing::ValuesIn(kNamedViewPlans), CaseName);

// Hints that choose join orders and methods, and access by rowid.
const PlanCase kJoinHintPlans[] = {
    {"UseMerge",
     "scott",
     "select /*+ USE_MERGE(d) */ e.ename, d.dname from emp e, dept d where e.deptno = d.deptno",
     {"SELECT STATEMENT", "  MERGE JOIN", "    SORT JOIN", "      TABLE ACCESS FULL EMP",
      "    SORT JOIN", "      TABLE ACCESS FULL DEPT"}},
    {"UseMergeReadsTheInnerTableOnItsOwnConditions",
     "scott",
     "select /*+ USE_MERGE(d) */ e.ename, d.dname from emp e, dept d where e.deptno = d.deptno "
     "and d.deptno > 10",
     {"SELECT STATEMENT", "  MERGE JOIN", "    SORT JOIN", "      TABLE ACCESS FULL EMP",
      "    SORT JOIN", "      TABLE ACCESS BY INDEX ROWID DEPT",
      "        INDEX RANGE SCAN PK_DEPT"}},
    {"Leading",
     "shop",
     "select /*+ LEADING(c) */ c.name from customers c, orders o where o.customer_id = "
     "c.customer_id",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS FULL CUSTOMERS",
      "    INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"WithoutLeading",
     "shop",
     "select c.name from customers c, orders o where o.customer_id = c.customer_id",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS FULL ORDERS",
      "    TABLE ACCESS BY INDEX ROWID CUSTOMERS", "      INDEX UNIQUE SCAN PK_CUSTOMERS"}},
    {"LeadingOfAnOuterJoinedTableIsIgnored",
     "scott",
     "select /*+ LEADING(d) */ e.ename from emp e, dept d where e.deptno = d.deptno(+)",
     {"SELECT STATEMENT", "  NESTED LOOPS OUTER", "    TABLE ACCESS FULL EMP",
      "    INDEX UNIQUE SCAN PK_DEPT"}},
    {"Rowid",
     "scott",
     "select /*+ ROWID(e) */ ename from emp e where rowid = :r and empno = 7839",
     {"SELECT STATEMENT", "  TABLE ACCESS BY USER ROWID EMP"}},
};

INSTANTIATE_TEST_SUITE_P(JoinHints, PlannerTest, ::testing::ValuesIn(kJoinHintPlans), CaseName);

using NamedViewTest = SimTest;

TEST_F(NamedViewTest, ReturnsTheRowsOfItsQuery) {
  EXPECT_EQ(QueryRows("shop", "select order_id from open_orders order by 1"),
            (std::vector<std::vector<std::string>>{{"1003"}, {"1004"}}));
  EXPECT_EQ(QueryRows("scott",
                      "select customer_id, order_count, total from shop.customer_totals "
                      "where customer_id = 1"),
            (std::vector<std::vector<std::string>>{{"1", "2", "1340.4"}}));
}

TEST_F(NamedViewTest, SharesTheNamesOfTablesAndIsNoTable) {
  EXPECT_EQ(Execute("shop", "create table open_orders (id number)"), 955);
  EXPECT_EQ(Execute("shop", "update open_orders set total = 0"), 942);
  EXPECT_EQ(Execute("scott", "select * from open_orders"), 942);  // SHOP's, not SCOTT's
  EXPECT_EQ(QueryRows("shop",
                      "select table_name from user_tables where table_name in ('OPEN_ORDERS', "
                      "'CUSTOMER_TOTALS', 'PRODUCTS')"),
            (std::vector<std::vector<std::string>>{{"PRODUCTS"}}));
}

// What the module reads of a plan over the new table and views: the index
// report names every index of the tables the plan reads, and nothing of a
// view; no row of a hinted plan carries a cost.
TEST_F(NamedViewTest, TheModulesReportsOfAPlanOverThem) {
  SimSession session("shop/shop");
  ASSERT_EQ(session.Run(Format(kCreatePlanTable, {"plan_table"})), 0);
  ASSERT_EQ(session.Run(Format(kExplain,
                               {"x", "plan_table",
                                "select /*+ USE_MERGE(t) */ p.name, t.total from products p, "
                                "customer_totals t, open_orders o where p.category = 'HOOK' and "
                                "p.supplier = 'Bergen Steel' and t.customer_id = o.customer_id"})),
            0);
  const Fetched plan = session.Query(Format(kPlanQuery, {"plan_table", "x", "x"}), 1);
  ASSERT_EQ(plan.error, 0);
  std::vector<std::string> lines;
  for (const auto& row : plan.rows) {
    lines.push_back(row[0]);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "SELECT STATEMENT    Optimizer=RULE",
                       "  MERGE JOIN   ",
                       "    SORT JOIN  ",
                       "      NESTED LOOPS   ",
                       "        TABLE ACCESS BY INDEX ROWID ORDERS ",
                       "          INDEX RANGE SCAN ORDERS_STATUS ",
                       "        TABLE ACCESS BY INDEX ROWID PRODUCTS ",
                       "          AND-EQUAL   ",
                       "            INDEX RANGE SCAN PRODUCTS_CATEGORY ",
                       "            INDEX RANGE SCAN PRODUCTS_SUPPLIER ",
                       "    SORT JOIN  ",
                       "      VIEW  CUSTOMER_TOTALS ",
                       "        SORT GROUP BY  ",
                       "          TABLE ACCESS FULL ORDERS ",
                   }));
  const Fetched report = session.Query(IndexQuery("plan_table", "x", "Table"), 3);
  ASSERT_EQ(report.error, 0);
  std::vector<std::string> joined;
  for (const auto& row : report.rows) {
    joined.push_back(row[0] + "|" + row[1] + "|" + row[2]);
  }
  EXPECT_EQ(joined, (std::vector<std::string>{
                        "ORDERS|30001|Table SHOP.ORDERS: ",
                        "ORDERSORDERS_CUSTOMER|1|ORDERS_CUSTOMER: CUSTOMER_ID",
                        "ORDERSORDERS_CUSTOMER|2|,ORDER_DATE",
                        "ORDERSORDERS_CUSTOMER|30000| (NORMAL,NONUNIQUE,VALID,LAST ANALYZED "
                        "14/03/1998 09:26:53)",
                        "ORDERSORDERS_STATUS|1|ORDERS_STATUS: STATUS",
                        "ORDERSORDERS_STATUS|30000| (NORMAL,NONUNIQUE,VALID)",
                        "ORDERSPK_ORDERS|1|PK_ORDERS: ORDER_ID",
                        "ORDERSPK_ORDERS|30000| (NORMAL,UNIQUE,VALID)",
                        "PRODUCTS|30001|Table SHOP.PRODUCTS: ",
                        "PRODUCTSPK_PRODUCTS|1|PK_PRODUCTS: PRODUCT_CODE",
                        "PRODUCTSPK_PRODUCTS|30000| (NORMAL,UNIQUE,VALID)",
                        "PRODUCTSPRODUCTS_CATEGORY|1|PRODUCTS_CATEGORY: CATEGORY",
                        "PRODUCTSPRODUCTS_CATEGORY|30000| (NORMAL,NONUNIQUE,VALID)",
                        "PRODUCTSPRODUCTS_SUPPLIER|1|PRODUCTS_SUPPLIER: SUPPLIER",
                        "PRODUCTSPRODUCTS_SUPPLIER|30000| (NORMAL,NONUNIQUE,VALID)",
                    }));
  const Fetched costs = session.Query(
      "select count(*) from plan_table where cost is not null or cardinality is not null or "
      "bytes is not null or position is null and id > 0",
      1);
  ASSERT_EQ(costs.error, 0);
  EXPECT_EQ(costs.rows, (std::vector<std::vector<std::string>>{{"0"}}));
}

using AndEqualLimitTest = SimTest;

// The rule-based optimizer merges at most five indexes; a sixth equality is
// checked on the rows.
TEST_F(AndEqualLimitTest, MergesAtMostFiveIndexes) {
  ASSERT_EQ(Execute("scott",
                    "create table wide (a number, b number, c number, d number, e number, "
                    "f number, g number)"),
            0);
  for (const char* column : {"a", "b", "c", "d", "e", "f"}) {
    ASSERT_EQ(
        Execute("scott", std::string("create index wide_") + column + " on wide (" + column + ")"),
        0);
  }
  EXPECT_EQ(
      PlanTree("scott",
               "select g from wide where a = 1 and b = 2 and c = 3 and d = 4 and e = 5 and "
               "f = 6"),
      (std::vector<std::string>{"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID WIDE",
                                "    AND-EQUAL", "      INDEX RANGE SCAN WIDE_A",
                                "      INDEX RANGE SCAN WIDE_B", "      INDEX RANGE SCAN WIDE_C",
                                "      INDEX RANGE SCAN WIDE_D", "      INDEX RANGE SCAN WIDE_E"}));
}

}  // namespace
}  // namespace kestrin::sim::testing

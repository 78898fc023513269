// The rule-based planner behind EXPLAIN PLAN: access paths, joins, sorts,
// DML, and the errors a statement can raise.
#include <gtest/gtest.h>

#include "PlanCases.h"

namespace kestrin::sim::testing {

TEST_P(PlannerTest, ChoosesThePlan) {
  const PlanCase& c = GetParam();
  EXPECT_EQ(PlanTree(c.user, c.statement), c.tree) << c.statement;
  // The same statement always gets the same plan.
  EXPECT_EQ(PlanTree(c.user, c.statement), c.tree) << c.statement;
}

namespace {

const PlanCase kPlanCases[] = {
    {"UniqueScan",
     "scott",
     "select ename from emp where empno = 7839",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"UniqueScanOnly",
     "scott",
     "select count(*) from emp where 7839 = empno",
     {"SELECT STATEMENT", "  SORT AGGREGATE", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"RangeScanOnARangePredicate",
     "scott",
     "select ename from emp where empno > 7800",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX RANGE SCAN PK_EMP"}},
    {"RangeScanBetween",
     "scott",
     "select * from emp where empno between 7000 and 7500",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX RANGE SCAN PK_EMP"}},
    {"RangeScanOnANonUniquePrefix",
     "shop",
     "select * from orders where customer_id = 1",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID ORDERS",
      "    INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"RangeScanOfAThreeColumnIndexAlone",
     "shop",
     "select quantity from order_lines where product_code = 'HOOK-S' and order_id = 1001",
     {"SELECT STATEMENT", "  INDEX RANGE SCAN ORDER_LINES_PRODUCT"}},
    {"PartialPrimaryKeyIsARangeScan",
     "shop",
     "select price from order_lines where order_id = 1001",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID ORDER_LINES",
      "    INDEX RANGE SCAN PK_ORDER_LINES"}},
    {"FullScanWithoutAUsableIndex",
     "scott",
     "select * from emp where ename = 'KING' or empno = 1",
     {"SELECT STATEMENT", "  TABLE ACCESS FULL EMP"}},
    {"FullScanOfATableWithoutIndexes",
     "shop",
     "select carrier from delivery_notes where order_id = 1001",
     {"SELECT STATEMENT", "  TABLE ACCESS FULL DELIVERY_NOTES"}},
    {"FullScanWhenTheLeadingColumnIsNotGiven",
     "shop",
     "select * from customers where city = 'Lyon'",
     {"SELECT STATEMENT", "  TABLE ACCESS FULL CUSTOMERS"}},
    {"JoinProbesThePrimaryKey",
     "scott",
     "select e.ename, d.dname from emp e, dept d where e.deptno = d.deptno",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS FULL EMP",
      "    TABLE ACCESS BY INDEX ROWID DEPT", "      INDEX UNIQUE SCAN PK_DEPT"}},
    {"ThreeTableJoin",
     "shop",
     "select c.name, l.product_code from customers c, orders o, order_lines l "
     "where o.order_id = 1001 and c.customer_id = o.customer_id and l.order_id = o.order_id",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    NESTED LOOPS",
      "      TABLE ACCESS BY INDEX ROWID ORDERS", "        INDEX UNIQUE SCAN PK_ORDERS",
      "      TABLE ACCESS BY INDEX ROWID CUSTOMERS", "        INDEX UNIQUE SCAN PK_CUSTOMERS",
      "    TABLE ACCESS BY INDEX ROWID ORDER_LINES", "      INDEX RANGE SCAN PK_ORDER_LINES"}},
    {"OrderBy",
     "scott",
     "select ename from emp order by ename desc",
     {"SELECT STATEMENT", "  SORT ORDER BY", "    TABLE ACCESS FULL EMP"}},
    {"GroupBy",
     "scott",
     "select deptno, count(*), max(sal) from emp group by deptno having count(*) > 2",
     {"SELECT STATEMENT", "  FILTER", "    SORT GROUP BY", "      TABLE ACCESS FULL EMP"}},
    {"Distinct",
     "scott",
     "select distinct job from emp",
     {"SELECT STATEMENT", "  SORT UNIQUE", "    TABLE ACCESS FULL EMP"}},
    {"Union",
     "scott",
     "select ename from emp union select dname from dept",
     {"SELECT STATEMENT", "  SORT UNIQUE", "    UNION-ALL", "      TABLE ACCESS FULL EMP",
      "      TABLE ACCESS FULL DEPT"}},
    {"Subquery",
     "scott",
     "select ename from emp where deptno in (select deptno from dept where loc = 'DALLAS')",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS FULL EMP",
      "    TABLE ACCESS BY INDEX ROWID DEPT", "      INDEX UNIQUE SCAN PK_DEPT"}},
    {"ConnectBy",
     "scott",
     "select ename from emp start with mgr is null connect by prior empno = mgr",
     {"SELECT STATEMENT", "  CONNECT BY", "    TABLE ACCESS FULL EMP",
      "    TABLE ACCESS BY USER ROWID EMP", "    TABLE ACCESS FULL EMP"}},
    {"QualifiedNameAndAlias",
     "scott",
     "select o.status from shop.orders o where o.order_id = 1001",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID ORDERS",
      "    INDEX UNIQUE SCAN PK_ORDERS"}},
    {"Insert",
     "scott",
     "insert into bonus values ('KING', 'PRESIDENT', 5000, 0)",
     {"INSERT STATEMENT"}},
    {"InsertSelect",
     "scott",
     "insert into bonus select ename, job, sal, comm from emp where empno = 7839",
     {"INSERT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"Update",
     "scott",
     "update emp set sal = sal * 1.1 where deptno = 10",
     {"UPDATE STATEMENT", "  UPDATE EMP", "    TABLE ACCESS FULL EMP"}},
    {"UpdateByKey",
     "scott",
     "update emp e set e.sal = 0 where e.empno = 7369",
     {"UPDATE STATEMENT", "  UPDATE EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"Delete",
     "scott",
     "delete from emp where empno = 7369",
     {"DELETE STATEMENT", "  DELETE EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"DeleteAll",
     "scott",
     "delete emp",
     {"DELETE STATEMENT", "  DELETE EMP", "    TABLE ACCESS FULL EMP"}},
};

INSTANTIATE_TEST_SUITE_P(Plans, PlannerTest, ::testing::ValuesIn(kPlanCases), CaseName);

// Subqueries wherever a statement may hold them: FILTER over the rows and
// the subquery's own plan, or a join for `col IN (uncorrelated subquery)`;
// under UPDATE for the SET list.
const PlanCase kSubqueryPlans[] = {
    {"UpdateWhereIn",
     "scott",
     "update emp set sal = sal + 100 where deptno in (select deptno from dept where loc = "
     "'DALLAS')",
     {"UPDATE STATEMENT", "  UPDATE EMP", "    NESTED LOOPS", "      TABLE ACCESS FULL EMP",
      "      TABLE ACCESS BY INDEX ROWID DEPT", "        INDEX UNIQUE SCAN PK_DEPT"}},
    {"DeleteWhereNotExists",
     "scott",
     "delete from emp e where not exists (select 1 from dept d where d.deptno = e.deptno)",
     {"DELETE STATEMENT", "  DELETE EMP", "    FILTER", "      TABLE ACCESS FULL EMP",
      "      INDEX UNIQUE SCAN PK_DEPT"}},
    {"Having",
     "scott",
     "select deptno, avg(sal) from emp group by deptno having avg(sal) > (select avg(sal) from "
     "emp)",
     {"SELECT STATEMENT", "  FILTER", "    SORT GROUP BY", "      TABLE ACCESS FULL EMP",
      "    SORT AGGREGATE", "      TABLE ACCESS FULL EMP"}},
    {"SetValue",
     "scott",
     "update emp e set sal = (select avg(sal) from emp x where x.deptno = e.deptno) where empno = "
     "7369",
     {"UPDATE STATEMENT", "  UPDATE EMP", "    TABLE ACCESS BY INDEX ROWID EMP",
      "      INDEX UNIQUE SCAN PK_EMP", "    SORT AGGREGATE", "      TABLE ACCESS FULL EMP"}},
    {"SetSeveralColumns",
     "scott",
     "update emp e set (sal, comm) = (select max(sal), max(comm) from emp x where x.deptno = "
     "e.deptno)",
     {"UPDATE STATEMENT", "  UPDATE EMP", "    TABLE ACCESS FULL EMP", "    SORT AGGREGATE",
      "      TABLE ACCESS FULL EMP"}},
    {"SetValueAndWhere",
     "scott",
     "update emp set comm = nvl((select max(comm) from emp), 0) where deptno in (select deptno "
     "from dept where loc = 'DALLAS')",
     {"UPDATE STATEMENT", "  UPDATE EMP", "    NESTED LOOPS", "      TABLE ACCESS FULL EMP",
      "      TABLE ACCESS BY INDEX ROWID DEPT", "        INDEX UNIQUE SCAN PK_DEPT",
      "    SORT AGGREGATE", "      TABLE ACCESS FULL EMP"}},
    {"Nested",
     "scott",
     "select ename from emp where deptno in (select deptno from dept where deptno in (select "
     "deptno from emp where job = 'CLERK'))",
     {"SELECT STATEMENT", "  MERGE JOIN", "    SORT JOIN", "      NESTED LOOPS",
      "        VIEW VW_NSO_1", "          SORT UNIQUE", "            TABLE ACCESS FULL EMP",
      "        INDEX UNIQUE SCAN PK_DEPT", "    SORT JOIN", "      TABLE ACCESS FULL EMP"}},
};

INSTANTIATE_TEST_SUITE_P(Subqueries, PlannerTest, ::testing::ValuesIn(kSubqueryPlans), CaseName);

// Bind variables stand where literals may; the plan is made without values.
const PlanCase kBindPlans[] = {
    {"Equality",
     "scott",
     "select ename from emp where empno = :empno",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"Numbered",
     "scott",
     "select ename from emp where empno between :1 and :2",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX RANGE SCAN PK_EMP"}},
    {"LikeMayBeARange",
     "shop",
     "select * from orders where status like :s",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID ORDERS",
      "    INDEX RANGE SCAN ORDERS_STATUS"}},
    {"InList",
     "scott",
     "select ename from emp where empno in (:a, :b)",
     {"SELECT STATEMENT", "  INLIST ITERATOR", "    TABLE ACCESS BY INDEX ROWID EMP",
      "      INDEX UNIQUE SCAN PK_EMP"}},
    {"Rownum",
     "scott",
     "select ename from emp where rownum <= :n",
     {"SELECT STATEMENT", "  COUNT STOPKEY", "    TABLE ACCESS FULL EMP"}},
    {"InsertValues",
     "scott",
     "insert into bonus values (:ename, :job, :sal, :comm)",
     {"INSERT STATEMENT"}},
    {"UpdateByKey",
     "scott",
     "update emp set sal = :sal where empno = :empno",
     {"UPDATE STATEMENT", "  UPDATE EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
};

INSTANTIATE_TEST_SUITE_P(Binds, PlannerTest, ::testing::ValuesIn(kBindPlans), CaseName);

// Outer joins, Oracle's (+) and ANSI's: the table made up with NULLs is the
// inner one of NESTED LOOPS OUTER (MERGE JOIN OUTER when no index serves it).
const PlanCase kJoinPlans[] = {
    {"OuterJoinByIndex",
     "shop",
     "select c.name, o.order_id from customers c, orders o where o.customer_id(+) = "
     "c.customer_id",
     {"SELECT STATEMENT", "  NESTED LOOPS OUTER", "    TABLE ACCESS FULL CUSTOMERS",
      "    TABLE ACCESS BY INDEX ROWID ORDERS", "      INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"OuterJoinOnlyTheKey",
     "scott",
     "select e.ename from emp e, dept d where e.deptno = d.deptno(+)",
     {"SELECT STATEMENT", "  NESTED LOOPS OUTER", "    TABLE ACCESS FULL EMP",
      "    INDEX UNIQUE SCAN PK_DEPT"}},
    {"OuterJoinWithoutAnIndex",
     "scott",
     "select d.dname, e.ename from dept d, emp e where d.deptno = e.deptno(+) and e.job(+) = "
     "'CLERK'",
     {"SELECT STATEMENT", "  MERGE JOIN OUTER", "    SORT JOIN", "      TABLE ACCESS FULL DEPT",
      "    SORT JOIN", "      TABLE ACCESS FULL EMP"}},
    {"LeftJoin",
     "shop",
     "select c.name, o.order_id from customers c left join orders o on o.customer_id = "
     "c.customer_id",
     {"SELECT STATEMENT", "  NESTED LOOPS OUTER", "    TABLE ACCESS FULL CUSTOMERS",
      "    TABLE ACCESS BY INDEX ROWID ORDERS", "      INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"RightOuterJoin",
     "shop",
     "select c.name, o.order_id from orders o right outer join customers c on o.customer_id = "
     "c.customer_id",
     {"SELECT STATEMENT", "  NESTED LOOPS OUTER", "    TABLE ACCESS FULL CUSTOMERS",
      "    TABLE ACCESS BY INDEX ROWID ORDERS", "      INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"InnerJoins",
     "shop",
     "select c.name, l.product_code from customers c join orders o on o.customer_id = "
     "c.customer_id inner join order_lines l on l.order_id = o.order_id where c.country = 'DE'",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    NESTED LOOPS",
      "      TABLE ACCESS BY INDEX ROWID CUSTOMERS",
      "        INDEX RANGE SCAN CUSTOMERS_COUNTRY_CITY", "      TABLE ACCESS BY INDEX ROWID ORDERS",
      "        INDEX RANGE SCAN ORDERS_CUSTOMER", "    TABLE ACCESS BY INDEX ROWID ORDER_LINES",
      "      INDEX RANGE SCAN PK_ORDER_LINES"}},
    {"Using",
     "shop",
     "select order_id, n.carrier from orders o join delivery_notes n using (order_id)",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS FULL DELIVERY_NOTES",
      "    INDEX UNIQUE SCAN PK_ORDERS"}},
    {"CrossJoin",
     "shop",
     "select * from orders cross join customers",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS FULL CUSTOMERS",
      "    TABLE ACCESS FULL ORDERS"}},
    {"SortMergeOnAnEquijoinWithoutIndexes",
     "scott",
     "select e.ename, s.grade from emp e, salgrade s where e.sal = s.losal",
     {"SELECT STATEMENT", "  MERGE JOIN", "    SORT JOIN", "      TABLE ACCESS FULL SALGRADE",
      "    SORT JOIN", "      TABLE ACCESS FULL EMP"}},
};

INSTANTIATE_TEST_SUITE_P(Joins, PlannerTest, ::testing::ValuesIn(kJoinPlans), CaseName);

// Subqueries in FROM and WITH: merged into the query where Oracle merges
// them, a VIEW where the view's rows must be formed first.
const PlanCase kViewPlans[] = {
    {"MergedView",
     "scott",
     "select v.ename from (select ename, deptno, empno from emp where sal > 1000) v, dept d "
     "where v.deptno = d.deptno and v.empno = 7839",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS BY INDEX ROWID EMP",
      "      INDEX UNIQUE SCAN PK_EMP", "    INDEX UNIQUE SCAN PK_DEPT"}},
    {"GroupedView",
     "scott",
     "select d.dname, v.total from dept d, (select deptno, sum(sal) total from emp group by "
     "deptno) v where d.deptno = v.deptno",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    VIEW", "      SORT GROUP BY",
      "        TABLE ACCESS FULL EMP", "    TABLE ACCESS BY INDEX ROWID DEPT",
      "      INDEX UNIQUE SCAN PK_DEPT"}},
    {"WithMerged",
     "scott",
     "with managers as (select empno, ename from emp where job = 'MANAGER') select m.ename, "
     "e.ename from managers m, emp e where e.mgr = m.empno",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS FULL EMP",
      "    TABLE ACCESS BY INDEX ROWID EMP", "      INDEX UNIQUE SCAN PK_EMP"}},
    {"WithGrouped",
     "scott",
     "with totals as (select deptno, count(*) n from emp group by deptno) select d.dname, t.n "
     "from dept d, totals t where t.deptno = d.deptno",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    VIEW", "      SORT GROUP BY",
      "        TABLE ACCESS FULL EMP", "    TABLE ACCESS BY INDEX ROWID DEPT",
      "      INDEX UNIQUE SCAN PK_DEPT"}},
    {"TopN",
     "scott",
     "select ename from (select ename, sal from emp order by sal desc) where rownum <= 3",
     {"SELECT STATEMENT", "  COUNT STOPKEY", "    VIEW", "      SORT ORDER BY STOPKEY",
      "        TABLE ACCESS FULL EMP"}},
};

INSTANTIATE_TEST_SUITE_P(Views, PlannerTest, ::testing::ValuesIn(kViewPlans), CaseName);

// Access paths the rule-based optimizer has beyond one index probe.
const PlanCase kAccessPlans[] = {
    {"InListOnTheKey",
     "scott",
     "select * from emp where empno in (7369, 7499)",
     {"SELECT STATEMENT", "  INLIST ITERATOR", "    TABLE ACCESS BY INDEX ROWID EMP",
      "      INDEX UNIQUE SCAN PK_EMP"}},
    {"OrOnOneColumnIsAnInList",
     "scott",
     "select * from emp where empno = 7369 or empno = 7499",
     {"SELECT STATEMENT", "  INLIST ITERATOR", "    TABLE ACCESS BY INDEX ROWID EMP",
      "      INDEX UNIQUE SCAN PK_EMP"}},
    {"InListAndKeyPart",
     "shop",
     "select product_code from order_lines where product_code in ('HOOK-S', 'NET-4X4') and "
     "order_id = 1004",
     {"SELECT STATEMENT", "  INLIST ITERATOR", "    INDEX RANGE SCAN ORDER_LINES_PRODUCT"}},
    {"OrExpansion",
     "shop",
     "select * from orders where status = 'OPEN' or customer_id = 2 or order_id = 1001",
     {"SELECT STATEMENT", "  CONCATENATION", "    TABLE ACCESS BY INDEX ROWID ORDERS",
      "      INDEX UNIQUE SCAN PK_ORDERS", "    TABLE ACCESS BY INDEX ROWID ORDERS",
      "      INDEX RANGE SCAN ORDERS_CUSTOMER", "    TABLE ACCESS BY INDEX ROWID ORDERS",
      "      INDEX RANGE SCAN ORDERS_STATUS"}},
    {"OrExpansionInDelete",
     "shop",
     "delete from orders where status = 'CANCELLED' or customer_id = 3",
     {"DELETE STATEMENT", "  DELETE ORDERS", "    CONCATENATION",
      "      TABLE ACCESS BY INDEX ROWID ORDERS", "        INDEX RANGE SCAN ORDERS_CUSTOMER",
      "      TABLE ACCESS BY INDEX ROWID ORDERS", "        INDEX RANGE SCAN ORDERS_STATUS"}},
    {"OrWithAnUnindexedSide",
     "shop",
     "select * from orders where status = 'OPEN' or order_date > sysdate - 30",
     {"SELECT STATEMENT", "  TABLE ACCESS FULL ORDERS"}},
    {"RownumStopKey",
     "scott",
     "select ename from emp where rownum <= 5 and sal > 1000",
     {"SELECT STATEMENT", "  COUNT STOPKEY", "    TABLE ACCESS FULL EMP"}},
    {"RownumInTheSelectList",
     "scott",
     "select rownum, ename from emp",
     {"SELECT STATEMENT", "  COUNT", "    TABLE ACCESS FULL EMP"}},
    {"RownumBelowTheSort",
     "scott",
     "select ename from emp where rownum < 4 order by ename",
     {"SELECT STATEMENT", "  SORT ORDER BY", "    COUNT STOPKEY", "      TABLE ACCESS FULL EMP"}},
    {"ByRowid",
     "scott",
     "select ename from emp where rowid = :rid",
     {"SELECT STATEMENT", "  TABLE ACCESS BY USER ROWID EMP"}},
    {"StartWithUsesTheKey",
     "scott",
     "select ename from emp start with empno = 7839 connect by prior empno = mgr",
     {"SELECT STATEMENT", "  CONNECT BY", "    INDEX UNIQUE SCAN PK_EMP",
      "    TABLE ACCESS BY USER ROWID EMP", "    TABLE ACCESS FULL EMP"}},
    {"ConnectByOverAMergedView",
     "scott",
     "select level, ename from (select * from emp) start with empno = 7839 connect by prior "
     "empno = mgr",
     {"SELECT STATEMENT", "  CONNECT BY", "    INDEX UNIQUE SCAN PK_EMP",
      "    TABLE ACCESS BY USER ROWID EMP", "    TABLE ACCESS FULL EMP"}},
    {"WhereOverConnectBy",
     "scott",
     "select ename from emp where job = 'CLERK' start with empno = 7839 connect by prior empno = "
     "mgr",
     {"SELECT STATEMENT", "  FILTER", "    CONNECT BY", "      INDEX UNIQUE SCAN PK_EMP",
      "      TABLE ACCESS BY USER ROWID EMP", "      TABLE ACCESS FULL EMP"}},
};

INSTANTIATE_TEST_SUITE_P(AccessPaths, PlannerTest, ::testing::ValuesIn(kAccessPlans), CaseName);

// A sort is left out where the step before already gives that order.
const PlanCase kSortPlans[] = {
    {"OrderByTheGroupKey",
     "scott",
     "select deptno, count(*) from emp group by deptno order by 1",
     {"SELECT STATEMENT", "  SORT GROUP BY", "    TABLE ACCESS FULL EMP"}},
    {"OrderByAnAggregate",
     "scott",
     "select deptno, count(*) from emp group by deptno order by 2",
     {"SELECT STATEMENT", "  SORT ORDER BY", "    SORT GROUP BY", "      TABLE ACCESS FULL EMP"}},
    {"OrderByTheGroupKeyDescending",
     "scott",
     "select deptno, count(*) from emp group by deptno order by deptno desc",
     {"SELECT STATEMENT", "  SORT ORDER BY", "    SORT GROUP BY", "      TABLE ACCESS FULL EMP"}},
    {"OrderByTheDistinctKey",
     "scott",
     "select distinct job from emp order by job",
     {"SELECT STATEMENT", "  SORT UNIQUE", "    TABLE ACCESS FULL EMP"}},
    {"OrderByAUnion",
     "scott",
     "select ename from emp union select dname from dept order by 1",
     {"SELECT STATEMENT", "  SORT UNIQUE", "    UNION-ALL", "      TABLE ACCESS FULL EMP",
      "      TABLE ACCESS FULL DEPT"}},
    {"OrderByAUnionAll",
     "scott",
     "select ename from emp union all select dname from dept order by 1",
     {"SELECT STATEMENT", "  SORT ORDER BY", "    UNION-ALL", "      TABLE ACCESS FULL EMP",
      "      TABLE ACCESS FULL DEPT"}},
    {"OrderByTheRangeScansKey",
     "scott",
     "select empno, ename from emp where empno > 7800 order by empno",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX RANGE SCAN PK_EMP"}},
    {"OrderByTheRangeScansKeyDescending",
     "scott",
     "select empno, ename from emp where empno > 7800 order by empno desc",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP",
      "    INDEX RANGE SCAN DESCENDING PK_EMP"}},
    {"OrderByAfterTheKeysFixedPart",
     "shop",
     "select order_date from orders where customer_id = 1 order by customer_id, order_date",
     {"SELECT STATEMENT", "  INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"OrderByAnIndexedNotNullColumn",
     "scott",
     "select * from emp order by empno",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX FULL SCAN PK_EMP"}},
    {"OrderByAnUnindexedColumn",
     "scott",
     "select ename from emp order by ename",
     {"SELECT STATEMENT", "  SORT ORDER BY", "    TABLE ACCESS FULL EMP"}},
    {"OrderByOfTheDrivingTable",
     "scott",
     "select e.ename, d.dname from emp e, dept d where e.deptno = d.deptno and e.empno > 7000 "
     "order by e.empno",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS BY INDEX ROWID EMP",
      "      INDEX RANGE SCAN PK_EMP", "    TABLE ACCESS BY INDEX ROWID DEPT",
      "      INDEX UNIQUE SCAN PK_DEPT"}},
};

INSTANTIATE_TEST_SUITE_P(Sorts, PlannerTest, ::testing::ValuesIn(kSortPlans), CaseName);

// The hints followed; any other, or one naming what the statement has not,
// is ignored.
const PlanCase kHintPlans[] = {
    {"Full",
     "scott",
     "select /*+ FULL(e) */ ename from emp e where empno = 7839",
     {"SELECT STATEMENT", "  TABLE ACCESS FULL EMP"}},
    {"FullByAnotherNameIsIgnored",
     "scott",
     "select /*+ FULL(emp) */ ename from emp e where empno = 7839",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"IndexWithoutACondition",
     "scott",
     "select /*+ INDEX(e pk_emp) */ ename from emp e where ename = 'KING'",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX FULL SCAN PK_EMP"}},
    {"IndexChoosesAmongTheNamed",
     "shop",
     "select --+ INDEX(o orders_status)\n * from orders o where customer_id = 1 and status = "
     "'OPEN'",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID ORDERS",
      "    INDEX RANGE SCAN ORDERS_STATUS"}},
    {"IndexOfAnotherTableIsIgnored",
     "shop",
     "select /*+ INDEX(o pk_customers) */ * from orders o where customer_id = 1",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID ORDERS",
      "    INDEX RANGE SCAN ORDERS_CUSTOMER"}},
    {"Ordered",
     "scott",
     "select /*+ ORDERED */ e.ename, d.dname from dept d, emp e where e.deptno = d.deptno",
     {"SELECT STATEMENT", "  MERGE JOIN", "    SORT JOIN", "      TABLE ACCESS FULL DEPT",
      "    SORT JOIN", "      TABLE ACCESS FULL EMP"}},
    {"OrderedYieldsToTheOuterJoin",
     "scott",
     "select /*+ ORDERED */ e.ename from dept d, emp e where e.deptno = d.deptno(+)",
     {"SELECT STATEMENT", "  NESTED LOOPS OUTER", "    TABLE ACCESS FULL EMP",
      "    INDEX UNIQUE SCAN PK_DEPT"}},
    {"UseNl",
     "scott",
     "select /*+ USE_NL(s) */ e.ename, s.grade from emp e, salgrade s where e.sal = s.losal",
     {"SELECT STATEMENT", "  NESTED LOOPS", "    TABLE ACCESS FULL EMP",
      "    TABLE ACCESS FULL SALGRADE"}},
    {"RuleIgnoresTheOthers",
     "scott",
     "select /*+ RULE FULL(e) */ ename from emp e where empno = 7839",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"OthersAreIgnored",
     "scott",
     "select /*+ FIRST_ROWS PARALLEL(e, 4) */ ename from emp e where empno = 7839",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"APlainCommentIsNoHint",
     "scott",
     "select /* FULL(e) */ ename from emp e where empno = 7839",
     {"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID EMP", "    INDEX UNIQUE SCAN PK_EMP"}},
    {"UpdateFull",
     "scott",
     "update /*+ FULL(emp) */ emp set sal = 0 where empno = 7369",
     {"UPDATE STATEMENT", "  UPDATE EMP", "    TABLE ACCESS FULL EMP"}},
    {"InASubquery",
     "scott",
     "select ename from emp where deptno in (select /*+ FULL(dept) */ deptno from dept where "
     "deptno = 10)",
     {"SELECT STATEMENT", "  MERGE JOIN", "    SORT JOIN", "      TABLE ACCESS FULL DEPT",
      "    SORT JOIN", "      TABLE ACCESS FULL EMP"}},
};

INSTANTIATE_TEST_SUITE_P(Hints, PlannerTest, ::testing::ValuesIn(kHintPlans), CaseName);

using PlanRowsTest = SimTest;

// The rule-based optimizer writes RULE on the root and no cost anywhere:
// not in the root's POSITION, nor COST, CARDINALITY or BYTES of any row.
TEST_F(PlanRowsTest, RowsCarryIdsPositionsOwnersAndTheRuleOptimizer) {
  PlanTree("scott",
           "select e.ename, o.status from emp e, shop.orders o "
           "where o.order_id = e.empno and e.empno = 7839");
  EXPECT_EQ(
      QueryRows("scott",
                "select id, parent_id, position, operation, options, object_owner, "
                "object_name, object_type, optimizer, object_instance, "
                "cost||cardinality||bytes from plan_table order by id"),
      (std::vector<std::vector<std::string>>{
          {"0", "", "", "SELECT STATEMENT", "", "", "", "", "RULE", "", ""},
          {"1", "0", "1", "NESTED LOOPS", "", "", "", "", "", "", ""},
          {"2", "1", "1", "TABLE ACCESS", "BY INDEX ROWID", "SCOTT", "EMP", "", "", "1", ""},
          {"3", "2", "1", "INDEX", "UNIQUE SCAN", "SCOTT", "PK_EMP", "UNIQUE", "", "", ""},
          {"4", "1", "2", "TABLE ACCESS", "BY INDEX ROWID", "SHOP", "ORDERS", "", "", "2", ""},
          {"5", "4", "1", "INDEX", "UNIQUE SCAN", "SHOP", "PK_ORDERS", "UNIQUE", "", "", ""},
      }));
}

TEST_F(PlanRowsTest, ARuleHintIsShownOnTheRoot) {
  PlanTree("scott", "select /*+ RULE */ ename from emp");
  EXPECT_EQ(QueryRows("scott", "select optimizer, position from plan_table where id = 0"),
            (std::vector<std::vector<std::string>>{{"HINT: RULE", ""}}));
}

TEST_F(PlanRowsTest, AnalyzedObjectsAreMarked) {
  PlanTree("shop", "select status from orders where customer_id = 2");
  EXPECT_EQ(QueryRows("shop", "select id, optimizer, object_type from plan_table order by id"),
            (std::vector<std::vector<std::string>>{
                {"0", "RULE", ""}, {"1", "", ""}, {"2", "ANALYZED", "NON-UNIQUE"}}));
}

TEST_F(PlanRowsTest, ErrorsStoreNoRows) {
  struct Case {
    const char* statement;
    int error;
  };
  const Case cases[] = {
      {"select * from no_such_table", 942},
      {"select * from scott.orders", 942},
      {"select salary from emp", 904},
      {"select e.nosuch from emp e", 904},
      {"select x.ename from emp e", 904},
      {"update emp set nosuch = 1", 904},
      {"insert into emp (nosuch) values (1)", 904},
      {"insert into emp (empno) values (1, 2)", 913},
      {"delete from nosuch", 942},
      {"select deptno from emp e, dept d", 918},
      {"select ename, count(*) from emp", 937},
      {"select ename, count(*) from emp group by deptno", 979},
      {"select * from emp where count(*) > 1", 934},
      {"select * frm emp", 923},
      {"select from emp", 936},
      {"select * from emp where empno = = 1", 936},
      {"select * from emp where (empno = 1", 907},
      {"select * from emp order", 905},
      {"select 'x from emp", 1756},
      {"select * from emp ;", 911},
      {"select ename from emp union select empno from emp", 1790},
      {"select ename from emp union select ename, job from emp", 1789},
      {"drop table emp", 900},
      // What the planner cannot take, refused with Oracle's numbers.
      {"select * from emp e, dept d where e.deptno(+) = d.deptno(+)", 1468},
      {"select * from emp e, dept d where e.deptno = d.deptno(+) or d.loc(+) = 'X'", 1719},
      {"select * from emp e, dept d where e.deptno(+) in (10, 20)", 1719},
      {"select * from emp e, dept d where e.deptno(+) = d.deptno and d.deptno(+) = e.deptno", 1416},
      {"select * from emp e, dept d, salgrade s where e.deptno(+) = d.deptno and e.sal(+) = "
       "s.losal",
       1417},
      {"select * from emp e join dept d on e.deptno = d.deptno where e.mgr = d.deptno(+)", 25156},
      {"select * from emp full outer join dept on 1 = 1", 933},
      {"select * from emp@remote", 2019},
      {"select emp_seq.nextval from dual", 2289},
      {"select * from emp where empno = :date", 1745},
      {"select * from emp where empno = :", 911},
      {"select (select 1 from dual) from dual", 936},
      {"update emp set (sal, comm) = (1, 2)", 1767},
      {"update emp set (sal, comm) = (select sal from emp where empno = 1)", 947},
      {"select * from emp for update wait", 30005},
      {"select case when 1 = 1 then 'a' from dual", 905},
      {"select case 1 when 1 then 'a' else 2 end from dual", 932},
      {"select * from (emp)", 903},
      {"with x as (select * from x) select * from x", 942},
      {"select rowid from emp e, dept d", 918},
      {"select a from (select 1 a, 2 a from dual)", 918},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_TRUE(PlanTree("scott", c.statement, &error).empty()) << c.statement;
    EXPECT_EQ(error, c.error) << c.statement;
  }
}

TEST_F(PlanRowsTest, TablesCreatedLaterArePlannedWithTheirIndexes) {
  ASSERT_EQ(Execute("scott",
                    "create table projects (id number primary key, name varchar2(20), "
                    "lead number)"),
            0);
  ASSERT_EQ(Execute("scott", "create index projects_lead on projects (lead, name)"), 0);
  EXPECT_EQ(PlanTree("scott", "select name from projects where lead = 7839"),
            (std::vector<std::string>{"SELECT STATEMENT", "  INDEX RANGE SCAN PROJECTS_LEAD"}));
  EXPECT_EQ(PlanTree("scott", "select lead from projects where id = 1"),
            (std::vector<std::string>{"SELECT STATEMENT", "  TABLE ACCESS BY INDEX ROWID PROJECTS",
                                      "    INDEX UNIQUE SCAN SYS_C0001001"}));
}

}  // namespace
}  // namespace kestrin::sim::testing

class Payroll {
  static final String QUERY =
      "SELECT e.ename, e.sal " +  // who
      "  FROM emp e " +           // the demo's table
      " WHERE e.sal > 1000";      // leave out the trainees
}

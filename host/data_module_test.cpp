// The host data module over a real small database: statements on tables,
// keyed reads, puts that touch only their fields, log lines, and the
// batched writes (an employee is written whole or not at all).
#include <gtest/gtest.h>
#include <limits>

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "host/host_state.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

using testing::Fixture;

// The run borrows the fixture's connection through a raw pointer. Members are destroyed in reverse
// order, so r goes before fx and the database is still open while the run and its host state are
// torn down. Keep fx declared first.
struct Bench {
  Fixture fx;
  srfs4::Run r;
  Bench() {
    r.db = &fx.db();
    attachHost(r);
  }
  // A second connection to the same file: what another user sees.
  std::unique_ptr<Connection> other() {
    Status st;
    auto db = openDatabase(fx.dbPath(), false, st);
    EXPECT_NE(db, nullptr) << st.text;
    return db;
  }
};

// Gives the first column of the first row, and an empty string when the query fails or finds
// nothing. A count compared with "0" therefore fails on a broken query instead of passing by
// accident.
std::string scalarOn(Connection& db, const std::string& q) {
  Status st;
  auto cur = db.select(q, {}, st);
  if (!cur || !cur->next(st)) return {};
  return cur->text(0);
}

TEST(HostDataModuleRun, EmployeeSelectionAndKeyedRead) {
  Bench b;
  Fixture::Employee e;
  e.code = "E1";
  e.surnames = "GOMEZ";
  e.names = "ANA";
  e.hired = "2019-03-15";
  e.percent = 4.25;
  e.payrollType = "Q";
  e.codAux = "AUX";
  e.benefitFactor = 30;
  b.fx.employee(e);
  // The same struct is reused, so E2 and E3 carry over E1's other fields. Each differs from E1,
  // apart from its code, only in the one field that should exclude it; that is why the state goes
  // back to a blank for E3.
  e.code = "E2";
  e.state = "R";  // retired: not selected
  b.fx.employee(e);
  e.code = "E3";
  e.state = " ";
  e.indPLiq = "0";  // not liquidated: not selected
  b.fx.employee(e);

  setSql(b.r, Table::EMP,
         "SELECT EMP.EMPLEADO FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0'   ");
  ASSERT_TRUE(b.r.err.ok()) << b.r.err.text;
  ASSERT_TRUE(fetchNext(b.r, Table::EMP));
  EXPECT_EQ(b.r.EMP.EMPLEADO, padded("E1", 20));
  // The fetch that finds no more rows leaves the last key in the record, and the getEMP below
  // relies on it to read E1.
  EXPECT_FALSE(fetchNext(b.r, Table::EMP));
  EXPECT_TRUE(b.r.err.ok()) << "the end of the rows is no error";

  ASSERT_TRUE(getEMP(b.r)) << b.r.err.text;
  EXPECT_EQ(b.r.EMP.Apellidos, "GOMEZ");
  EXPECT_EQ(b.r.EMP.Nombres, "ANA");
  // Dates are held in the record as day numbers, not as text.
  EXPECT_EQ(b.r.EMP.F_ANTIGUEDAD, dayNumber(2019, 3, 15));
  EXPECT_EQ(b.r.EMP.Procedimto, "2");
  EXPECT_EQ(b.r.EMP.Porc_Ret, 4.25);
  // The payroll type keeps its fixed width of five: one letter and four blanks.
  EXPECT_EQ(b.r.EMP.Tipo_Nomina, "Q    ");
  EXPECT_EQ(clip(b.r.EMP.Cod_Aux), "AUX");
  EXPECT_EQ(b.r.EMP.Fact_Prest, 30);

  b.r.EMP.EMPLEADO = padded("NOBODY", 20);
  EXPECT_FALSE(getEMP(b.r));
  EXPECT_EQ(b.r.err.table, "EMP");
  EXPECT_EQ(b.r.err.number, 35);
  EXPECT_FALSE(b.r.err.text.empty());
}

TEST(HostDataModuleRun, FilterMayOnlyRestrictTheSelection) {
  Bench b;
  Fixture::Employee e;
  e.code = "E1";
  b.fx.employee(e);
  const std::string base = "SELECT EMP.EMPLEADO FROM EMP WHERE EMP.ESTADO = ' ' AND ";
  // The first four filters append a second statement after a semicolon; the last stays one
  // statement but calls a function inside a subquery. All must be refused by setSql itself,
  // leaving nothing to fetch.
  for (const char* filter : {"1=1; DELETE FROM EMP", "1=1; UPDATE EMP SET PORC_RET = 99",
                             "1=1; ATTACH DATABASE 'x.db' AS x", "1=1; PRAGMA writable_schema=1",
                             "EMP.EMPLEADO IN (SELECT load_extension('x'))"}) {
    setSql(b.r, Table::EMP, base + filter);
    EXPECT_FALSE(b.r.err.ok()) << filter;
    EXPECT_EQ(b.r.err.table, "EMP") << filter;
    EXPECT_FALSE(fetchNext(b.r, Table::EMP)) << filter;
  }
  // One count covers both changes: a deleted row or a percentage of 99 would give 0.
  EXPECT_EQ(b.fx.scalar("SELECT COUNT(*) FROM EMP WHERE PORC_RET = 0"), "1");
  // An ordinary IN list still works after the refusals, which also shows that a good statement
  // clears the error left by the one before. E9 does not exist and simply matches nothing.
  setSql(b.r, Table::EMP, base + "EMP.EMPLEADO IN ('E1', 'E9')");
  EXPECT_TRUE(b.r.err.ok()) << b.r.err.text;
  EXPECT_TRUE(fetchNext(b.r, Table::EMP));
}

TEST(HostDataModuleRun, HistoryAndPolicyRecordRows) {
  Bench b;
  b.fx.history("E1", "2010-01-01", "2012-06-30");
  b.fx.history("E1", "2015-02-01", "");
  b.fx.policy("T1", 3, 4, 30, 25);
  openEMR(b.r);
  setSql(b.r, Table::EMR,
         "SELECT * FROM EMR  WHERE  EMR.EMPLEADO = 'E1' ORDER BY EMR.F_ANTIGUEDAD");
  ASSERT_TRUE(fetchNext(b.r, Table::EMR)) << b.r.err.text;
  EXPECT_EQ(b.r.EMR.F_Antiguedad, dayNumber(2010, 1, 1));
  EXPECT_EQ(b.r.EMR.F_Retiro, dayNumber(2012, 6, 30));
  ASSERT_TRUE(fetchNext(b.r, Table::EMR));
  EXPECT_EQ(b.r.EMR.F_Antiguedad, dayNumber(2015, 2, 1));
  EXPECT_EQ(b.r.EMR.F_Retiro, 0) << "no date";
  EXPECT_FALSE(fetchNext(b.r, Table::EMR));
  closeEMR(b.r);

  // Set before the fetch, so that a fetch writing more than the record's own columns would show up
  // as a changed 9.
  b.r.PRF.Vrb_Dep = 9;
  setSql(b.r, Table::PRF, "SELECT * FROM PRF");
  ASSERT_TRUE(fetchNext(b.r, Table::PRF)) << b.r.err.text;
  EXPECT_EQ(b.r.PRF.Clase_TImp, "T1");
  EXPECT_EQ(b.r.PRF.Vrb_Sld, 3);
  EXPECT_EQ(b.r.PRF.N_Var_Trab, 4);
  EXPECT_EQ(b.r.PRF.Prc_Obl, 30);
  EXPECT_EQ(b.r.PRF.Exn_Sem, 25);
  EXPECT_EQ(b.r.PRF.Vrb_Dep, 9) << "parameters beside the record are not touched";

  EXPECT_FALSE(fetchNext(b.r, Table::EMR)) << "no statement set after closing";
}

TEST(HostDataModuleRun, PutTouchesOnlyPercentAndProcedure) {
  Bench b;
  Fixture::Employee e;
  e.code = "E1";
  e.procedure = "1";
  e.percent = 3;
  b.fx.employee(e);
  b.r.EMP.EMPLEADO = padded("E1", 20);
  ASSERT_TRUE(getEMP(b.r));
  // Another user changes the record while the run works on it.
  auto other = b.other();
  ASSERT_TRUE(other
                  ->execute("UPDATE EMP SET APELLIDOS = 'NUEVO', TIPO_NOMINA = 'M' "
                            "WHERE EMPLEADO = 'E1'")
                  .ok());
  b.r.EMP.Porc_Ret = 7.89;
  b.r.EMP.Procedimto = "2";
  // Changed only in memory. If the put wrote the whole record, this would replace the other user's
  // NUEVO.
  b.r.EMP.Apellidos = "STALE";
  ASSERT_TRUE(putEMPResult(b.r)) << b.r.err.text;
  finishWrites(b.r);
  EXPECT_EQ(b.fx.percentOf("E1"), 7.89);
  EXPECT_EQ(b.fx.procedureOf("E1"), "2");
  EXPECT_EQ(b.fx.scalar("SELECT APELLIDOS || '/' || TIPO_NOMINA FROM EMP"), "NUEVO/M");

  b.r.EMP.Porc_Ret = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(putEMPResult(b.r)) << "a non-finite percentage is never stored";
  EXPECT_EQ(b.r.err.table, "EMP");
  finishWrites(b.r);
  EXPECT_EQ(b.fx.percentOf("E1"), 7.89);

  b.r.EMP.EMPLEADO = padded("GONE", 20);
  b.r.EMP.Porc_Ret = 1;
  EXPECT_FALSE(putEMPResult(b.r));
  EXPECT_EQ(b.r.err.table, "EMP");

  b.r.EMP.EMPLEADO = padded("E1", 20);
  b.r.EMP.Porc_Ret = 1;
  // The put still reports success, so the caller carries on as in a normal run, but the stored
  // 7.89 stays.
  b.r.explainRun = true;
  EXPECT_TRUE(putEMPResult(b.r));
  finishWrites(b.r);
  EXPECT_EQ(b.fx.percentOf("E1"), 7.89) << "an explanation run stores nothing";
}

TEST(HostDataModuleRun, EmployeeVariables) {
  Bench b;
  b.r.EMV = EMV_Record{padded("E1", 20), padded("SALUD", 20), "", ""};
  EXPECT_FALSE(getEMV(b.r));
  EXPECT_EQ(b.r.err.table, "EMV");
  b.r.EMV.VALOR = "1234.5";
  b.r.EMV.COD_AUX = padded("AUX", 20);
  ASSERT_TRUE(addEMV(b.r)) << b.r.err.text;
  // Another run added the variable since this one's get: the add updates its
  // value in the same statement and keeps the COD_AUX stored first.
  b.r.EMV.VALOR = "1234.5";
  b.r.EMV.COD_AUX = padded("OTHER", 20);
  EXPECT_TRUE(addEMV(b.r)) << b.r.err.text;

  // Value and COD_AUX are emptied so that what is checked next can only come from the table.
  // COD_AUX went in padded to 20 and comes back without the blanks.
  b.r.EMV = EMV_Record{padded("E1", 20), padded("SALUD", 20), "", ""};
  ASSERT_TRUE(getEMV(b.r));
  EXPECT_EQ(b.r.EMV.VALOR, "1234.5");
  EXPECT_EQ(b.r.EMV.COD_AUX, "AUX");
  EXPECT_EQ(b.fx.scalar("SELECT COUNT(*) FROM EMV"), "1");
  b.r.EMV.VALOR = "99";
  ASSERT_TRUE(putEMV(b.r)) << b.r.err.text;
  finishWrites(b.r);
  EXPECT_EQ(b.fx.variableOf("E1", "SALUD"), "99");
  EXPECT_EQ(b.fx.scalar("SELECT COD_AUX FROM EMV"), "AUX");

  // Unlike addEMV, a put never creates the row: an unknown variable makes it fail.
  b.r.EMV.VARIABLE = padded("NADA", 20);
  EXPECT_FALSE(putEMV(b.r)) << "no such record to put back";
}

TEST(HostDataModuleRun, LogLinesAreCutAt1500Characters) {
  Bench b;
  ASSERT_TRUE(addRRU(b.r, std::string(1600, 'x')));
  // 1,499 letters and then two-byte characters: the cut never splits one.
  ASSERT_TRUE(addRRU(b.r, std::string(1499, 'a') + "ÑÑÑ"));
  // Trailing blanks are dropped and leading ones kept.
  ASSERT_TRUE(addRRU(b.r, " iniciando   "));
  // This line goes to RRUI, so it takes no ID in RRU; the two lines added below get IDs 4 and 5.
  ASSERT_TRUE(addRRUI(b.r, " Procesando el Empleado E1"));
  // Exactly the field, and a two-byte character across the first eight bytes.
  ASSERT_TRUE(addRRU(b.r, std::string(1500, 'z')));
  ASSERT_TRUE(addRRU(b.r, "abcdefg\xC3\x91  "));
  finishWrites(b.r);
  EXPECT_EQ(b.fx.scalar("SELECT LENGTH(LINEA) FROM RRU WHERE ID = 1"), "1500");
  EXPECT_EQ(b.fx.scalar("SELECT LENGTH(LINEA) FROM RRU WHERE ID = 2"), "1500");
  EXPECT_EQ(b.fx.scalar("SELECT substr(LINEA, 1500) FROM RRU WHERE ID = 2"), "Ñ");
  EXPECT_EQ(b.fx.scalar("SELECT LINEA FROM RRU WHERE ID = 3"), " iniciando");
  EXPECT_EQ(b.fx.scalar("SELECT LINEA FROM RRUI"), " Procesando el Empleado E1");
  EXPECT_EQ(b.fx.scalar("SELECT LENGTH(LINEA) FROM RRU WHERE ID = 4"), "1500");
  EXPECT_EQ(b.fx.scalar("SELECT LINEA FROM RRU WHERE ID = 5"), "abcdefg\xC3\x91");
}

TEST(HostDataModuleRun, WritesAreCommittedInBatchesOfWholeEmployees) {
  Bench b;
  auto other = b.other();
  // Runs 499 times, one short of the batch size. With one line per employee, the row count equals
  // the number of employees done.
  for (int i = 1; i < 500; ++i) {
    ASSERT_TRUE(addRRU(b.r, "employee " + std::to_string(i)));
    employeeDone(b.r);
  }
  EXPECT_EQ(scalarOn(*other, "SELECT COUNT(*) FROM RRU"), "0") << "not committed yet";
  EXPECT_EQ(b.fx.scalar("SELECT COUNT(*) FROM RRU"), "499") << "the run sees its own writes";
  ASSERT_TRUE(addRRU(b.r, "employee 500"));
  // The 500th finished employee triggers the commit, and the second connection then sees all the
  // rows at once.
  employeeDone(b.r);
  EXPECT_EQ(scalarOn(*other, "SELECT COUNT(*) FROM RRU"), "500");
  // A line written after the commit opens a new batch and stays invisible to others until
  // finishWrites.
  ASSERT_TRUE(addRRU(b.r, "timing line"));
  EXPECT_EQ(scalarOn(*other, "SELECT COUNT(*) FROM RRU"), "500");
  finishWrites(b.r);
  EXPECT_EQ(scalarOn(*other, "SELECT COUNT(*) FROM RRU"), "501");
}

TEST(HostDataModuleRun, AbandonedEmployeeLeavesNothing) {
  Bench b;
  Fixture::Employee e;
  e.code = "E1";
  b.fx.employee(e);
  e.code = "E2";
  b.fx.employee(e);
  // E1 is written whole and committed.
  b.r.EMP.EMPLEADO = padded("E1", 20);
  b.r.EMP.Porc_Ret = 5;
  b.r.EMP.Procedimto = "2";
  ASSERT_TRUE(putEMPResult(b.r));
  ASSERT_TRUE(addRRU(b.r, "E1 done"));
  // Commits E1, which puts it out of reach of the abandonWrites below.
  finishWrites(b.r);
  // E2 is half written when the run stops.
  b.r.EMP.EMPLEADO = padded("E2", 20);
  // Porc_Ret is still 5 from E1, so without the rollback E2 would read 5 instead of 0.
  ASSERT_TRUE(putEMPResult(b.r));
  b.r.EMV = EMV_Record{padded("E2", 20), padded("SALUD", 20), "1", ""};
  ASSERT_TRUE(addEMV(b.r));
  abandonWrites(b.r);
  EXPECT_EQ(b.fx.percentOf("E1"), 5);
  EXPECT_EQ(b.fx.percentOf("E2"), 0);
  EXPECT_FALSE(b.fx.variableOf("E2", "SALUD"));
  EXPECT_EQ(b.fx.scalar("SELECT COUNT(*) FROM RRU"), "1");
}

TEST(HostDataModuleRun, KilledRunLosesOnlyItsUncommittedEmployee) {
  Bench b;
  Fixture::Employee e;
  e.code = "E1";
  b.fx.employee(e);
  {
    // A run on its own connection, killed before its batch is committed:
    // the connection goes away without a commit.
    auto conn = b.other();
    srfs4::Run r;
    r.db = conn.get();
    attachHost(r);
    r.EMP.EMPLEADO = padded("E1", 20);
    r.EMP.Porc_Ret = 9;
    r.EMP.Procedimto = "2";
    ASSERT_TRUE(putEMPResult(r));
    ASSERT_TRUE(addRRU(r, "half"));
    r.host->writing = false;  // a killed process runs no destructor that commits
    // The connection is closed by hand because conn, declared before r, would otherwise outlive
    // it. SQLite rolls back an open transaction on close. The run's pointer is then cleared so
    // that nothing in its teardown can reach the closed connection.
    conn.reset();
    r.db = nullptr;
  }
  EXPECT_EQ(b.fx.percentOf("E1"), 0);
  EXPECT_EQ(b.fx.scalar("SELECT COUNT(*) FROM RRU"), "0");
}

TEST(HostDataModuleRun, SystemValuesAndPayrollTypes) {
  Bench b;
  // With no system values row stored yet, the read fails and names its table.
  EXPECT_FALSE(readVSY(b.r));
  EXPECT_EQ(b.r.err.table, "VSY");
  b.fx.systemValues(1423500, 1500000, 1600000, 30, "2", "ACME S.A.S.");
  ASSERT_TRUE(readVSY(b.r));
  EXPECT_EQ(b.r.VSY.SAL_MIN_LEGA, 1423500);
  EXPECT_EQ(b.r.VSY.SAL_MIN_EMPR, 1500000);
  EXPECT_EQ(b.r.VSY.SAL_MIN_CONV, 1600000);
  EXPECT_EQ(b.r.VSY.Porc_Sal_Int, 30);
  EXPECT_EQ(b.r.VSY.Rel_SalIn, "2");
  // The same read fills two records: the last value lands in GLO, not in VSY.
  EXPECT_EQ(b.r.GLO.EMPRESA, "ACME S.A.S.");

  b.fx.payrollType("Q", "QUINCENAL");
  b.r.TNM.TIPO_NOMINA = fixed("Q", 5);
  EXPECT_TRUE(getTNM(b.r));
  EXPECT_TRUE(b.r.TNM.loaded);
  EXPECT_EQ(b.r.TNM.NOMBRE, "QUINCENAL");
  b.r.TNM.TIPO_NOMINA = fixed("X", 5);
  EXPECT_FALSE(getTNM(b.r));
  EXPECT_EQ(b.r.err.table, "TNM");
}

// r.db is never set here. Each call must come back with its failure value: false, an empty string
// or 0.
TEST(HostDataModuleRun, NoDatabaseIsAnErrorNotACrash) {
  srfs4::Run r;
  attachHost(r);
  setSql(r, Table::EMP, "SELECT 1");
  EXPECT_FALSE(r.err.ok());
  EXPECT_FALSE(fetchNext(r, Table::EMP));
  EXPECT_FALSE(getEMP(r));
  EXPECT_FALSE(addRRU(r, "x"));
  EXPECT_EQ(VARCPTGEN(r, "RetDebug", "No", "No", "RT01", 0, 1), "");
  EXPECT_EQ(O_SALPRO(r, "SALA", 1, 100), 0);
  // Quoting needs no database: the text is wrapped in single quotes and the inner quote is
  // doubled.
  EXPECT_EQ(FNSQLFMT(r, "O'B"), "'O''B'");
  // Must also return normally when no batch was ever opened.
  finishWrites(r);
}

}  // namespace
}  // namespace srfs4

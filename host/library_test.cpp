// The host payroll library over a real small database.
#include <gtest/gtest.h>
#include <limits>

#include "core/daynum.h"
#include "core/text.h"
#include "host/host.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

using testing::Fixture;
using testing::ScriptedUi;

int32_t day(int y, int m, int d) { return dayNumber(y, m, d); }

// A fixture with a run attached to it and one current employee E1.
struct Bench {
  Fixture fx;
  srfs4::Run r;
  Bench() {
    r.db = &fx.db();
    attachHost(r);
    r.EMP.EMPLEADO = padded("E1", 20);
  }
};

TEST(HostLibraryRun, VarcptgenLooksUpConceptThenDefaults) {
  Bench b;
  b.fx.param("RetDebug", "1", "RT01");
  b.fx.param("RetDebug", "0", "*");
  b.fx.param("RetSemBas", "SALA", "*");
  b.fx.param("RetFechaCorte", "2026-03-31", "RT01");
  b.fx.param("RetBadDate", "2026-02-30", "RT01");
  b.fx.param("RetSpaced", " 2026-01-01 ", "RT01");
  b.fx.param("RetTexto", "  S ", "RT01");
  b.fx.param("RetOtro", "X", "RT02");
  struct Case {
    const char* name;
    const char* key;
    std::string expected;
  } cases[] = {
      {"RetDebug", "RT01", "1"},
      {"RetDebug", "RT01  ", "1"},    // key with trailing blanks
      {"retdebug", "RT01", "1"},      // name in another case
      {"RETDEBUG   ", "RT01", "1"},   // name with trailing blanks
      {"RetDebug", "RT09", "0"},      // "*" fallback
      {"RetSemBas", "RT01", "SALA"},  // only in "*"
      {"RetNada", "RT01", ""},        // defined nowhere
      {"RetOtro", "RT01", ""},        // another concept's only
      {"RetFechaCorte", "RT01", std::to_string(day(2026, 3, 31))},
      {"RetSpaced", "RT01", std::to_string(day(2026, 1, 1))},
      {"RetBadDate", "RT01", "2026-02-30"},  // not a real date: the text as it is
      {"RetTexto", "RT01", "  S "},          // texts as stored
  };
  for (const Case& c : cases)
    EXPECT_EQ(VARCPTGEN(b.r, c.name, "No", "No", c.key, 0, 1), c.expected)
        << c.name << "/" << c.key;
}

TEST(HostLibraryRun, VarcptgenReadsTheTableOncePerRun) {
  Bench b;
  b.fx.param("RetDebug", "1");
  EXPECT_EQ(VARCPTGEN(b.r, "RetDebug", "No", "No", "RT01", 0, 1), "1");
  b.fx.param("RetDebug", "0");
  EXPECT_EQ(VARCPTGEN(b.r, "RetDebug", "No", "No", "RT01", 0, 1), "1");
  srfs4::Run next;
  next.db = &b.fx.db();
  attachHost(next);
  EXPECT_EQ(VARCPTGEN(next, "RetDebug", "No", "No", "RT01", 0, 1), "0");
}

// The answers are kept for the run: the same question answers the same, a
// question put otherwise (case, blanks, another key) answers as the table
// says, and a parameter the run sets is answered from then on.
TEST(HostLibraryRun, VarcptgenAnswersAgainAsTheRunsParametersSay) {
  Bench b;
  b.fx.param("RetDebug", "1", "RT01");
  b.fx.param("RetDebug", "0", "*");
  b.fx.param("RetFechaCorte", "2026-03-31", "RT01");
  auto ask = [&](const char* name, const char* key) {
    return VARCPTGEN(b.r, name, "No", "No", key, 0, 1);
  };
  const std::string cut = std::to_string(day(2026, 3, 31));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first asked" : "asked again");
    EXPECT_EQ(ask("RetDebug", "RT01"), "1");
    EXPECT_EQ(ask("RetDebug", "RT09"), "0");
    EXPECT_EQ(ask("retdebug ", "RT01 "), "1");
    EXPECT_EQ(ask("RetFechaCorte", "RT01"), cut);
    EXPECT_EQ(ask("RetNada", "RT01"), "");
  }
  setRunParameter(b.r, "RT01", "RETDEBUG", "2");
  EXPECT_EQ(ask("RetDebug", "RT01"), "2");
  EXPECT_EQ(ask("retdebug ", "RT01 "), "2");
  EXPECT_EQ(ask("RetDebug", "RT09"), "0");
  setRunParameter(b.r, "*", "RetDebug", "5");
  setRunParameter(b.r, "*", "RetNada", "2026-01-01");
  EXPECT_EQ(ask("RetDebug", "RT09"), "5");
  EXPECT_EQ(ask("RetDebug", "RT01"), "2");
  EXPECT_EQ(ask("RetNada", "RT01"), std::to_string(day(2026, 1, 1)));
  EXPECT_EQ(ask("RetFechaCorte", "RT01"), cut);
}

TEST(HostLibraryRun, LeeressoAnswersTheValueOrZero) {
  Bench b;
  b.fx.uvt(2026, 52374);
  b.fx.esso("OTRA", "X", -3.5);
  EXPECT_EQ(LEERESSO_P(b.r, "UVT", "2026"), 52374);
  EXPECT_EQ(LEERESSO_P(b.r, "UVT", "2025"), 0);
  EXPECT_EQ(LEERESSO_P(b.r, "UVT ", "2026  "), 52374);
  EXPECT_EQ(LEERESSO_P(b.r, "OTRA", "X"), -3.5);
  EXPECT_EQ(LEERESSO_P(b.r, "NADA", "2026"), 0);
}

TEST(HostLibraryRun, SalproSumsTheGroupInAnyRange) {
  Bench b;
  b.fx.group("SALA", "001");
  b.fx.group("SALA", "002");
  b.fx.group("SALA", "900", -1);  // a discount
  b.fx.group("OTRO", "003");
  b.fx.acu("E1", "001", "2025-12-31", 1000);
  b.fx.acu("E1", "001", "2026-01-01", 100);
  b.fx.acu("E1", "002", "2026-01-15", 20.25);
  b.fx.acu("E1", "900", "2026-02-01", 5);
  b.fx.acu("E1", "003", "2026-02-01", 7777);
  b.fx.acu("E1", "001", "2026-06-30", 3);
  b.fx.acu("E2", "001", "2026-01-01", 99999);  // another employee
  b.fx.acu("E1", "001", "", 555);              // no date: in no range
  O_CARGARACU(b.r, day(2026, 1, 1), day(2026, 6, 30), "1", b.r.EMP.EMPLEADO);
  struct Case {
    const char* id;
    std::string group;
    int32_t first, last;
    double expected;
  } cases[] = {
      {"period, both ends included", "SALA", day(2026, 1, 1), day(2026, 6, 30),
       100 + 20.25 - 5 + 3},
      {"before the loaded period", "SALA", day(2025, 1, 1), day(2025, 12, 31), 1000},
      {"spanning it", "SALA", day(2025, 1, 1), day(2027, 1, 1), 1000 + 100 + 20.25 - 5 + 3},
      {"one day", "SALA", day(2026, 1, 15), day(2026, 1, 15), 20.25},
      {"factor -1 alone", "SALA", day(2026, 2, 1), day(2026, 2, 1), -5},
      {"group with trailing blanks", "SALA  ", day(2026, 1, 1), day(2026, 1, 1), 100},
      {"other group", "OTRO", day(2026, 1, 1), day(2026, 6, 30), 7777},
      {"blank group", "    ", day(2026, 1, 1), day(2026, 6, 30), 0},
      {"unknown group", "NADA", day(2026, 1, 1), day(2026, 6, 30), 0},
      {"first after last", "SALA", day(2026, 6, 30), day(2026, 1, 1), 0},
      {"no rows in range", "SALA", day(2024, 1, 1), day(2024, 12, 31), 0},
      {"from day 0", "SALA", 0, day(2025, 12, 31), 1000},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(O_SALPRO(b.r, c.group, c.first, c.last), c.expected) << c.id;
}

TEST(HostLibraryRun, SalproSumIsExactToTheCent) {
  Bench b;
  b.fx.group("SALA", "001");
  for (int i = 0; i < 10; ++i) b.fx.acu("E1", "001", "2026-01-01", 0.1);
  b.fx.acu("E1", "001", "2026-01-02", 1234567.89);
  O_CARGARACU(b.r, day(2026, 1, 1), day(2026, 6, 30), "1", b.r.EMP.EMPLEADO);
  EXPECT_EQ(O_SALPRO(b.r, "SALA", day(2026, 1, 1), day(2026, 1, 1)), 1.0);
  EXPECT_EQ(O_SALPRO(b.r, "SALA", day(2026, 1, 1), day(2026, 1, 2)), 1234568.89);
}

// VALOR x FACTOR with more digits than the cent: the rows are added as they
// are and only the sum becomes a REAL (rounding each product to four places
// would give 333.383 and 0).
TEST(HostLibraryRun, SalproAddsProductsWithoutRoundingEachRow) {
  Bench b;
  b.fx.group("PROP", "001", 0.33335);
  b.fx.group("FINO", "002");
  b.fx.group("MIXT", "001", 0.33335);
  b.fx.group("MIXT", "003");
  for (int i = 0; i < 10; ++i) b.fx.acu("E1", "001", "2026-01-01", 100.01);
  for (int i = 0; i < 4; ++i) b.fx.acu("E1", "002", "2026-01-01", 0.00004);
  b.fx.acu("E1", "003", "2026-01-01", 1234567.89);
  O_CARGARACU(b.r, day(2026, 1, 1), day(2026, 6, 30), "1", b.r.EMP.EMPLEADO);
  const int32_t d = day(2026, 1, 1);
  EXPECT_NEAR(O_SALPRO(b.r, "PROP", d, d), 333.383335, 1e-9);
  EXPECT_NEAR(O_SALPRO(b.r, "FINO", d, d), 0.00016, 1e-15);
  EXPECT_NEAR(O_SALPRO(b.r, "MIXT", d, d), 1234567.89 + 333.383335, 1e-7);
}

TEST(HostLibraryRun, SalproFollowsTheCurrentEmployee) {
  Bench b;
  b.fx.group("SALA", "001");
  b.fx.acu("E1", "001", "2026-01-01", 10);
  b.fx.acu("E2", "001", "2026-01-01", 20);
  O_CARGARACU(b.r, day(2026, 1, 1), day(2026, 6, 30), "1", "E1");
  EXPECT_EQ(O_SALPRO(b.r, "SALA", day(2026, 1, 1), day(2026, 6, 30)), 10);
  b.r.EMP.EMPLEADO = padded("E2", 20);
  O_CARGARACU(b.r, day(2026, 1, 1), day(2026, 6, 30), "1", b.r.EMP.EMPLEADO);
  EXPECT_EQ(O_SALPRO(b.r, "SALA", day(2026, 1, 1), day(2026, 6, 30)), 20);
  // Without a load for the new current employee the library loads it itself.
  b.r.EMP.EMPLEADO = padded("E1", 20);
  EXPECT_EQ(O_SALPRO(b.r, "SALA", day(2026, 1, 1), day(2026, 6, 30)), 10);
}

TEST(HostLibraryRun, RevapeCountsAbsenceDays) {
  Bench b;
  b.fx.group("AUSE", "050");
  b.fx.group("AUSE", "051");
  b.fx.group("OTRA", "060");
  // Wholly inside the range.
  b.fx.absence("E1", "050", "2026-02-02", "2026-02-06", 5, "M");
  // Half days, blank type (= "M").
  b.fx.absence("E1", "051", "2026-03-10", "2026-03-10", 0.5, " ");
  // 10 calendar days holding 8 days, 4 of them (calendar) inside: 8 x 4 / 10.
  b.fx.absence("E1", "050", "2025-12-28", "2026-01-06", 8, "M");
  // Another type, another group, another employee, outside the range.
  b.fx.absence("E1", "050", "2026-04-01", "2026-04-02", 2, "P");
  b.fx.absence("E1", "060", "2026-04-01", "2026-04-02", 2, "M");
  b.fx.absence("E2", "050", "2026-04-01", "2026-04-02", 2, "M");
  b.fx.absence("E1", "050", "2026-08-01", "2026-08-02", 2, "M");
  const int32_t first = day(2026, 1, 3), last = day(2026, 6, 30);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "AUSE", first, last, "M", 0), 5 + 0.5 + 8.0 * 4 / 10);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "AUSE", first, last, "m   ", 0), 5 + 0.5 + 8.0 * 4 / 10);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "AUSE", first, last, "    ", 0), 5 + 0.5 + 8.0 * 4 / 10);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "AUSE", first, last, "P", 0), 2);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "OTRA", first, last, "M", 0), 2);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "    ", first, last, "M", 0), 0);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "NADA", first, last, "M", 0), 0);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "AUSE", last, first, "M", 0), 0);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "AUSE", day(2026, 2, 4), day(2026, 2, 4), "M", 0), 1);
}

TEST(HostLibraryRun, RevapeRowsWithMissingOrReversedDates) {
  Bench b;
  b.fx.group("AUSE", "050");
  b.fx.absence("E1", "050", "2026-03-02", "", 1, "M");            // lasts its first day
  b.fx.absence("E1", "050", "", "2026-03-05", 4, "M");            // no start: not counted
  b.fx.absence("E1", "050", "2026-03-10", "2026-03-08", 3, "M");  // reversed: not counted
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "AUSE", day(2026, 1, 1), day(2026, 6, 30), "M", 0), 1);
  EXPECT_DOUBLE_EQ(O_REVAPE(b.r, "AUSE", day(2026, 3, 3), day(2026, 6, 30), "M", 0), 0);
}

TEST(HostLibraryRun, LeervrbtrbReadsTheCurrentEmployeesVariable) {
  Bench b;
  b.fx.workerVariable("E1", 7, 1500000);
  b.fx.workerVariable("E1", 255, 12.5);
  b.fx.workerVariable("E2", 8, 99);
  EXPECT_EQ(LEERVRBTRB(b.r, 7), 1500000);
  EXPECT_EQ(LEERVRBTRB(b.r, 255), 12.5);
  EXPECT_EQ(LEERVRBTRB(b.r, 8), 0) << "another employee's";
  EXPECT_EQ(LEERVRBTRB(b.r, 9), 0);
  EXPECT_EQ(LEERVRBTRB(b.r, 0), 0);
  EXPECT_EQ(LEERVRBTRB(b.r, 256), 0);
}

TEST(HostLibraryRun, TabimpChoosesTheRowCoveringTheValue) {
  Bench b;
  b.fx.taxTable2020("T1");
  struct Case {
    double value;
    int found;
    double rate, subtract, add;
  } cases[] = {
      {0, 1, 0, 0, 0},  // DESDE 0 also covers 0
      {0.01, 1, 0, 0, 0},
      {95, 1, 0, 0, 0},  // the upper bound is included
      {95.01, 1, 19, 95, 0},
      {150, 1, 19, 95, 0},
      {150.01, 1, 28, 150, 10},
      {360, 1, 28, 150, 10},
      {360.01, 1, 33, 360, 69},
      {2300, 1, 37, 945, 268},
      {2300.01, 1, 39, 2300, 770},  // HASTA NULL: no upper bound
      {1e12, 1, 39, 2300, 770},
      {-0.01, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    b.r.TIM = TIM_Record{};
    EXPECT_EQ(O_TABIMP(b.r, "T1", c.value), c.found) << c.value;
    EXPECT_EQ(b.r.TIM.TARIFA, c.rate) << c.value;
    EXPECT_EQ(b.r.TIM.DESCUENTO, c.subtract) << c.value;
    EXPECT_EQ(b.r.TIM.ADICION, c.add) << c.value;
  }
  // A miss leaves the record as the previous look-up filled it.
  ASSERT_EQ(O_TABIMP(b.r, "T1", 200), 1);
  EXPECT_EQ(O_TABIMP(b.r, "T9", 200), 0);
  EXPECT_EQ(O_TABIMP(b.r, "T1", std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(b.r.TIM.TARIFA, 28);
  EXPECT_EQ(O_TABIMP(b.r, "T1  ", 200), 1);
  EXPECT_TRUE(taxClassExists(b.r, "T1"));
  EXPECT_FALSE(taxClassExists(b.r, "T9"));
}

TEST(HostLibraryRun, TabimpWithoutRowStartingAtZero) {
  Bench b;
  b.fx.taxRow("T2", 10, 20, 5, 10, 0);
  EXPECT_EQ(O_TABIMP(b.r, "T2", 0), 0);
  EXPECT_EQ(O_TABIMP(b.r, "T2", 10), 0);
  EXPECT_EQ(O_TABIMP(b.r, "T2", 20), 1);
  EXPECT_EQ(O_TABIMP(b.r, "T2", 20.5), 0);
}

TEST(HostLibraryRun, FnsqlfmtQuotesForTheSelection) {
  Bench b;
  EXPECT_EQ(FNSQLFMT(b.r, "O'BRIEN"), "'O''BRIEN'");
  EXPECT_EQ(FNSQLFMT(b.r, " "), "' '");
  EXPECT_EQ(FNSQLFMT(b.r, ""), "''");
  Fixture::Employee e;
  e.code = "O'BRIEN";
  b.fx.employee(e);
  EXPECT_EQ(b.fx.scalar("SELECT COUNT(*) FROM EMP WHERE EMPLEADO = " + FNSQLFMT(b.r, "O'BRIEN")),
            "1");
  EXPECT_EQ(
      b.fx.scalar("SELECT COUNT(*) FROM EMP WHERE EMPLEADO = " + FNSQLFMT(b.r, "x' OR '1'='1")),
      "0");
}

TEST(HostLibraryRun, GetdevAsksTheUiOrCancels) {
  Bench b;
  b.r.ui = nullptr;
  b.r.GLOBALRESPONSE = 1;
  O_GETDEV(b.r);
  EXPECT_EQ(b.r.GLOBALRESPONSE, 0) << "no ui: cancelled";

  ScriptedUi ui;
  ui.destination = "MetaFile";
  ui.tmpfile = "/tmp/report";
  b.r.ui = &ui;
  O_GETDEV(b.r);
  EXPECT_EQ(b.r.GLOBALRESPONSE, 1);
  EXPECT_EQ(b.r.SYF.DESTINO, "MetaFile");
  EXPECT_EQ(b.r.SYF.TMPFILE, "/tmp/report");

  ui.destination = "";
  O_GETDEV(b.r);
  EXPECT_EQ(b.r.GLOBALRESPONSE, 0);
}

TEST(HostLibraryRun, ListLoadersFillTheThreeLists) {
  Bench b;
  b.fx.policyConcept("RT01");
  b.fx.policyConcept("RT02");
  b.fx.group("SALA", "001");
  b.fx.group("SALA", "002");
  b.fx.group("AUSE", "050");
  b.fx.param("RetDebug", "0", "RT01");
  b.fx.param("RetSemBas", "SALA", "XRT01");
  b.fx.param("RetOtro", "1", "RT02");
  O_CARGARCPR(b.r);
  O_CARGARCAD(b.r);
  O_CARGARCVR(b.r, "%RT01", 0);
  EXPECT_EQ(b.r.GLO.QCPR, (std::vector<std::string>{"RT01", "RT02"}));
  EXPECT_EQ(b.r.GLO.QCAD, (std::vector<std::string>{"AUSE", "SALA"}));
  EXPECT_EQ(b.r.GLO.QCVR.size(), 2u);
}

}  // namespace
}  // namespace srfs4

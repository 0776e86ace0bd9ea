// The fixture itself: a whole web run over the minimal company, read back.
#include "tests/fixture.h"

#include <gtest/gtest.h>

namespace srfs4::testing {
namespace {

TEST(FixtureRun, WebRunOverTheBasicPolicy) {
  Fixture fx;
  fx.basicPolicy();
  Fixture::Employee e;
  e.code = "E001";
  fx.employee(e);
  // One payment in each month of the default period, January to June 2026: 60,000,000 less the 25
  // % exempt share is 45,000,000, or 7,500,000 a month. That is 143.20 UVT, in the 19 % row, so
  // the stored percentage must rise above 0.
  for (const char* month : {"01", "02", "03", "04", "05", "06"})
    fx.acu("E001", "001", std::string("2026-") + month + "-15", 10000000);
  Fixture::Result res = fx.run();
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;
  EXPECT_TRUE(hasLineStarting(res.rru, "  iniciando ")) << "the web start line";
  EXPECT_EQ(linesStarting(res.rrui, "  iniciando ").size(), 1u);
  EXPECT_TRUE(hasLineStarting(res.rrui, " Procesando el Empleado E001"));
  EXPECT_FALSE(res.exportPath.empty());
  EXPECT_FALSE(res.exportText.empty());
  EXPECT_GT(fx.percentOf("E001"), 0);

  // A second run reads back only its own lines.
  Fixture::Result again = fx.run();
  // The first run's start line is still in the log table, so a count of 1 shows that a result
  // holds only the lines its own run added.
  EXPECT_EQ(linesStarting(again.rru, "  iniciando ").size(), 1u);
  EXPECT_NE(again.exportPath, "");
}

TEST(FixtureRun, UnknownConceptIsRefusedBeforeTheRun) {
  Fixture fx;
  fx.basicPolicy();
  Fixture::Options o;
  // basicPolicy() creates only the concept RT01, so this code has no CPT row.
  o.conceptCode = "ZZ99";
  Fixture::Result res = fx.run(o);
  EXPECT_FALSE(res.setup.ok());
  EXPECT_TRUE(res.rru.empty());
  EXPECT_TRUE(res.exportText.empty());
}

TEST(FixtureRun, InteractiveRunAnswersFromTheScript) {
  Fixture fx;
  fx.basicPolicy();
  Fixture::Employee e;
  e.code = "E001";
  fx.employee(e);
  // A single payment inside the period gives the same 60,000,000 of income as six monthly ones.
  fx.acu("E001", "001", "2026-03-15", 60000000);
  ScriptedUi ui;
  Fixture::Options o;
  o.web = false;
  o.ui = &ui;
  Fixture::Result res = fx.run(o);
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;
  EXPECT_EQ(res.exportPath.substr(res.exportPath.size() - 4), ".txt");
  EXPECT_FALSE(res.exportText.empty());
  EXPECT_FALSE(hasLineStarting(res.rru, "  iniciando ")) << "no web start line";

  ScriptedUi cancel;
  // An empty destination cancels the device dialog; the default "Archivo" writes the file.
  cancel.destination = "";
  o.ui = &cancel;
  res = fx.run(o);
  EXPECT_TRUE(res.exportText.empty()) << "cancelled in the device dialog";
}

}  // namespace
}  // namespace srfs4::testing

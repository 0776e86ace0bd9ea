// Presets of the rules: what each version writes, that values the user set
// are never overwritten without force, and that each table gives the
// published tax at its row edges through the real look-up and formula.
#include "company/presets.h"

#include <gtest/gtest.h>
#include <string>

#include "core/picture.h"
#include "tax/tax.h"
#include "tests/fixture.h"
#include "tests/step_bench.h"

namespace srfs4 {
namespace {

using testing::Fixture;
using testing::StepBench;

PresetOutcome preset(Connection& db, int law, int year, bool force = false, int months = 12,
                     const std::string& cpt = "RT01") {
  PresetRequest q;
  q.conceptCode = cpt;
  q.law = law;
  q.year = year;
  q.months = months;
  q.force = force;
  return applyPreset(db, q);
}

const PresetItem* item(const PresetOutcome& o, const std::string& where, const std::string& name) {
  for (const PresetItem& i : o.items)
    if (i.where == where && i.name == name) return &i;
  return nullptr;
}

TEST(Presets, VersionOfTheRulesByYear) {
  const struct {
    int year;
    int law;
    const char* cls;
    std::size_t rows;
  } cases[] = {{2017, 2017, "2017", 4}, {2018, 2017, "2017", 4}, {2019, 2019, "2019", 7},
               {2020, 2020, "2020", 7}, {2022, 2020, "2020", 7}, {2023, 2023, "2020", 7},
               {2024, 2024, "2020", 7}, {2026, 2024, "2020", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    const LawRules* r = lawRules(c.year);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->law, c.law);
    EXPECT_EQ(r->taxClass, c.cls);
    EXPECT_EQ(r->table.size(), c.rows);
  }
  EXPECT_EQ(lawRules(2016), nullptr);
  EXPECT_DOUBLE_EQ(publishedUvt(2020), 35607);
  EXPECT_DOUBLE_EQ(publishedUvt(2030), 0);
}

// What each version writes on an empty concept: the caps in parameters of
// the procedure, computed from the year's UVT and the period's months.
TEST(Presets, EmptyConceptGetsEveryValue) {
  const struct {
    int law, year, months;
    const char* retTopeExn;  // monthly exempt cap / 100
    const char* topDedF;     // overall cap in UVT for the period
    const char* topDed;
  } cases[] = {
      {2017, 2017, 12, "76461.6", "5040", "3800"},          // 240 x 31,859 / 100
      {2019, 2019, 12, "82248", "5040", "3800"},            // 240 x 34,270
      {2020, 2020, 12, "85456.8", "5040", "3800"},          // 240 x 35,607
      {2023, 2023, 12, "27921.2333", "999999999", "3800"},  // 790 x 42,412 / 12 = 2,792,123.33
      {2024, 2026, 12, "34479.55", "1340", "3800"},         // 790 x 52,374 / 12 = 3,447,955
      {2024, 2024, 6, "61968.9167", "670", "1900"},         // 790 x 47,065 / 6 = 6,196,891.67
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.law) + "/" + std::to_string(c.year) + "/" +
                 std::to_string(c.months));
    Fixture fx;
    PresetOutcome o = preset(fx.db(), c.law, c.year, false, c.months);
    ASSERT_TRUE(o.status.ok()) << o.status.text;
    EXPECT_TRUE(o.written);
    EXPECT_FALSE(o.hasDifferences());
    for (const PresetItem& i : o.items) EXPECT_EQ(i.state, PresetItem::State::Added) << i.name;
    auto par = [&](const std::string& name) {
      return fx.scalar("SELECT VALOR FROM PAR WHERE CONCEPTO = 'RT01' AND NOMBRE = '" + name + "'");
    };
    EXPECT_EQ(par("RetTopeExn"), c.retTopeExn);
    EXPECT_EQ(par("TopDedF"), c.topDedF);
    EXPECT_EQ(par("TopDed"), c.topDed);
    EXPECT_EQ(par("Prf:ProcDed"), "40");
    EXPECT_EQ(fx.scalar("SELECT CONCEPTO FROM CPT"), "RT01");
    EXPECT_EQ(fx.scalar("SELECT VALOR FROM ESSO WHERE TABLA = 'UVT' AND CLAVE = '" +
                        std::to_string(c.year) + "'"),
              fx.scalar("SELECT " + std::to_string(publishedUvt(c.year)) + "e0"));
    EXPECT_EQ(fx.scalar("SELECT CLASE_TIMP FROM PRF"), lawRules(c.law)->taxClass);
    EXPECT_EQ(fx.scalar("SELECT EXN_SEM FROM PRF"), "25.0");
    EXPECT_EQ(std::stoi(fx.scalar("SELECT COUNT(*) FROM TIM")),
              static_cast<int>(lawRules(c.law)->table.size()));
  }
}

TEST(Presets, TheMeaningOfEachValueIsSaid) {
  Fixture fx;
  PresetOutcome o = preset(fx.db(), 2023, 2023);
  ASSERT_TRUE(o.status.ok());
  const PresetItem* exempt = item(o, "PAR", "RetTopeExn");
  ASSERT_NE(exempt, nullptr);
  EXPECT_NE(exempt->meaning.find("790 UVT a year: 790 x 42,412 / 12 months = 2,792,123.33 a month"),
            std::string::npos)
      << exempt->meaning;
  const PresetItem* overall = item(o, "PAR", "TopDedF");
  ASSERT_NE(overall, nullptr);
  EXPECT_NE(overall->meaning.find("no overall cap in UVT"), std::string::npos);
}

// A configured concept: a value the user set that differs stops the preset
// with the difference listed and nothing written; --force overwrites it.
TEST(Presets, ValuesTheUserSetAreNotOverwrittenWithoutForce) {
  Fixture fx;
  fx.policyConcept("RT01");
  fx.uvt(2026, 52374);
  fx.param("TopDedF", "5040");          // the rules of 2020, kept by the user
  fx.param("Prf:ProcDed", "40.00");     // the same number, written otherwise
  fx.param("RetTopeExn", "1000", "*");  // a default of every concept
  fx.policy("MINE", 1, 2, 30, 25);
  fx.taxRow("2020", 0, 95, 0, 0, 0);  // a table of the class with other rows

  PresetOutcome o = preset(fx.db(), 2024, 2026);
  ASSERT_TRUE(o.status.ok()) << o.status.text;
  EXPECT_FALSE(o.written);
  EXPECT_TRUE(o.hasDifferences());
  EXPECT_EQ(item(o, "PAR", "TopDedF")->state, PresetItem::State::Differs);
  EXPECT_EQ(item(o, "PAR", "TopDedF")->current, "5040");
  EXPECT_EQ(item(o, "PAR", "Prf:ProcDed")->state, PresetItem::State::Same);
  EXPECT_EQ(item(o, "PAR", "RetTopeExn")->state, PresetItem::State::Differs);
  EXPECT_EQ(item(o, "PAR", "RetTopeExn")->current, "1000 (from the defaults '*')");
  EXPECT_EQ(item(o, "PRF", "CLASE_TIMP")->state, PresetItem::State::Differs);
  EXPECT_EQ(item(o, "PRF", "EXN_SEM")->state, PresetItem::State::Same);
  EXPECT_EQ(item(o, "TIM", "class 2020")->state, PresetItem::State::Differs);
  EXPECT_EQ(item(o, "PAR", "TopDed")->state, PresetItem::State::Added);
  // Nothing at all was written, not even the values that were missing.
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM PAR WHERE CONCEPTO = 'RT01' AND NOMBRE = 'TopDedF'"),
            "5040");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM PAR WHERE NOMBRE = 'TopDed'"), "0");
  EXPECT_EQ(fx.scalar("SELECT CLASE_TIMP FROM PRF"), "MINE");
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM TIM"), "1");

  PresetOutcome forced = preset(fx.db(), 2024, 2026, true);
  ASSERT_TRUE(forced.status.ok()) << forced.status.text;
  EXPECT_TRUE(forced.written);
  EXPECT_EQ(item(forced, "PAR", "TopDedF")->state, PresetItem::State::Replaced);
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM PAR WHERE CONCEPTO = 'RT01' AND NOMBRE = 'TopDedF'"),
            "1340");
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM PAR WHERE CONCEPTO = 'RT01' AND NOMBRE = 'RetTopeExn'"),
            "34479.55");
  // The default of every concept stays; the concept's own row hides it.
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM PAR WHERE CONCEPTO = '*' AND NOMBRE = 'RetTopeExn'"),
            "1000");
  EXPECT_EQ(fx.scalar("SELECT CLASE_TIMP FROM PRF"), "2020");
  EXPECT_EQ(fx.scalar("SELECT VRB_SLD FROM PRF"), "1");  // the company's own columns are kept
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM TIM WHERE CLASE = '2020'"), "7");

  // Applied again: everything is already so.
  PresetOutcome again = preset(fx.db(), 2024, 2026);
  EXPECT_TRUE(again.written);
  for (const PresetItem& i : again.items) EXPECT_EQ(i.state, PresetItem::State::Same) << i.name;
}

// A table of the class is the same only row for row: bounds, rate, the UVT
// subtracted (the lower bound) and added.
TEST(Presets, ATableDiffersInAnyOfItsValues) {
  Fixture fx;
  for (const PresetTaxRow& row : lawRules(2020)->table)
    fx.taxRow("2020", row.from, row.to, row.rate, row.from == 150 ? 0 : row.from, row.add);
  PresetOutcome o = preset(fx.db(), 2020, 2020);
  const PresetItem* t = item(o, "TIM", "class 2020");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->state, PresetItem::State::Differs);
  EXPECT_NE(t->current.find(">150-360: 28 %, +10 less 0;"), std::string::npos) << t->current;
  EXPECT_FALSE(o.written);

  Fixture same;
  same.taxTable2020("2020");
  EXPECT_EQ(item(preset(same.db(), 2020, 2020), "TIM", "class 2020")->state,
            PresetItem::State::Same);
}

TEST(Presets, RefusesWhatItCannotDo) {
  {
    Fixture fx;  // no UVT known for the year
    PresetOutcome o = preset(fx.db(), 2024, 2031);
    EXPECT_NE(o.status.text.find("no UVT for 2031"), std::string::npos) << o.status.text;
  }
  {
    Fixture fx;
    EXPECT_FALSE(preset(fx.db(), 2016, 2016).status.ok());
    EXPECT_FALSE(preset(fx.db(), 2024, 2026, false, 0).status.ok());
    EXPECT_FALSE(preset(fx.db(), 2024, 2026, false, 12, "TOOLONG").status.ok());
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM PAR"), "0");
  }
  {
    Fixture fx;  // two policy records: which one the run reads is not ours to change
    fx.sql("INSERT INTO PRF (CLASE_TIMP) VALUES ('A')");
    fx.sql("INSERT INTO PRF (CLASE_TIMP) VALUES ('B')");
    PresetOutcome o = preset(fx.db(), 2024, 2026, true);
    EXPECT_NE(o.status.text.find("PRF holds 2 rows"), std::string::npos) << o.status.text;
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM PAR"), "0");
  }
}

// The published tax at the row edges, through the real table look-up and
// the procedure's formula (UVT 100, one month: the base in money is the base
// in UVT x 100).
TEST(Presets, TablesGiveThePublishedTaxAtTheRowEdges) {
  const struct {
    int law;
    double base;  // UVT
    double tax;   // UVT
  } cases[] = {
      {2020, 95, 0},           {2020, 95.01, 0.0019},     {2020, 150, 10.45},
      {2020, 150.01, 10.0028}, {2020, 360, 68.8},         {2020, 360.01, 69.0033},
      {2020, 640, 161.4},      {2020, 2300.01, 770.0039}, {2019, 87, 0},
      {2019, 145, 11.02},      {2019, 145.01, 11.0028},   {2019, 335, 64.2},
      {2017, 95, 0},           {2017, 150, 10.45},        {2017, 360, 68.8},
      {2017, 360.01, 69.0033}, {2017, 1000, 280.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.law) + " at " + std::to_string(c.base));
    StepBench b;
    ASSERT_TRUE(preset(b.fx.db(), c.law, c.law).status.ok());
    b.load();
    b.r.PRF.Clase_TImp = lawRules(c.law)->taxClass;
    b.r.RetVlrUVT = 100;
    b.r.RetVlrUVTDiv = 0;
    b.r.wb.Denom_1 = 1;
    b.r.RPT.BASE_GRAV = picture(c.base * 100, "n15");
    Ubica_RFT(b.r);
    EXPECT_DOUBLE_EQ(b.r.wb.wBaseTabla, c.base);
    ASSERT_EQ(b.r.wb.w_TImp, 1);
    EXPECT_NEAR(b.r.wb.Impuesto, c.tax, 1e-9);
  }
}

}  // namespace
}  // namespace srfs4

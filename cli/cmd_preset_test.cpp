// srfs4 preset: what it prints, its exit status when values the user set
// differ, and --force.
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "cli/preset_command.h"
#include "tests/fixture.h"

namespace srfs4::app {
namespace {

using testing::Fixture;

// Calls presetCommand directly on a Fixture's database and compares three things: the printed
// text, the exit status and the values left in PAR. This helper fixes the concept and leaves
// --force off, so each test states only the law and the UVT year it is about. An empty year stands
// for an option not given.
PresetOptions options(const Fixture& fx, const std::string& law, const std::string& year) {
  PresetOptions o;
  o.db = fx.dbPath();
  o.conceptCode = "RS26";
  o.law = law;
  o.year = year;
  return o;
}

TEST(PresetCommand, PrintsWhatItSetAndWhatEachValueMeans) {
  Fixture fx;
  std::ostringstream out;
  EXPECT_EQ(presetCommand(options(fx, "2020", "2020"), out, Lang::english()), 0);
  const std::string text = out.str();
  // The figures belong together: 240 x 35,607 = 8,545,680 is the cap in the explanation, and
  // RetTopeExn holds it divided by 100, 85456.8. The line breaks around the last text require a
  // line with that word alone, so neither "nothing written" nor the --force sentence can match.
  for (const char* part :
       {"preset: rules of 2020 for concept RS26, year 2020 (UVT 35,607, published)", "set: CPT RS26",
        "set: ESSO UVT 2020 = 35607", "set: PAR RetTopeExn = 85456.8",
        "exempt 25 % of labour income capped at 240 UVT a month: 240 x 35,607 = 8,545,680 a month",
        "set: PAR TopDedF = 5040", "set: PAR Prf:ProcDed = 40", "set: PRF CLASE_TIMP = 2020",
        "set: TIM class 2020 = >0-95: 0 %, +0; >95-150: 19 %, +0; >150-360: 28 %, +10; "
        ">360-640: 33 %, +69; >640-945: 35 %, +162; >945-2,300: 37 %, +268; >2,300: 39 %, +770",
        "\nwritten\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // The printed text alone would not prove that the value was stored.
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM PAR WHERE NOMBRE = 'RetTopeExn'"), "85456.8");
}

// In Spanish the meanings' figures are Colombian; the values written stay
// the parameter texts the procedure reads.
TEST(PresetCommand, SpanishMeaningsWriteColombianFigures) {
  Fixture fx;
  std::ostringstream out;
  EXPECT_EQ(presetCommand(options(fx, "2020", "2020"), out, Lang::spanish()), 0);
  const std::string text = out.str();
  // The point groups thousands in 35.607 but is the decimal point in 85456.8, so one output shows
  // both notations. The state word before PAR is left out because it is translated.
  for (const char* part : {"(UVT 35.607, ", "PAR RetTopeExn = 85456.8", "240 x 35.607 = 8.545.680",
                           ">945-2.300: 37 %, +268; >2.300: 39 %, +770"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST(PresetCommand, ListsTheDifferencesAndStopsUnlessForced) {
  Fixture fx;
  std::ostringstream first;
  // Law 2020 with the UVT of 2024: both calls use the same UVT year, so the differences listed
  // below come from the rules alone.
  ASSERT_EQ(presetCommand(options(fx, "2020", "2024"), first, Lang::english()), 0);

  // The rules of 2024 over a concept set up with those of 2020.
  std::ostringstream out;
  EXPECT_EQ(presetCommand(options(fx, "2024", "2024"), out, Lang::english()), kExitDifferences);
  const std::string text = out.str();
  EXPECT_NE(text.find("DIFFERS: PAR TopDedF = 1340"), std::string::npos) << text;
  EXPECT_NE(text.find("the database holds: 5040"), std::string::npos) << text;
  // This value is 40 under both laws, so it must not be listed as a difference.
  EXPECT_NE(text.find("already so: PAR Prf:ProcDed = 40"), std::string::npos) << text;
  EXPECT_NE(text.find("nothing written"), std::string::npos) << text;
  // The refusal must leave the old value in place: 5040 here, and 1340 only after the forced call
  // below.
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM PAR WHERE NOMBRE = 'TopDedF'"), "5040");

  PresetOptions forced = options(fx, "2024", "2024");
  forced.force = true;
  std::ostringstream again;
  EXPECT_EQ(presetCommand(forced, again, Lang::english()), 0);
  EXPECT_NE(again.str().find("replaced: PAR TopDedF = 1340"), std::string::npos) << again.str();
  EXPECT_NE(again.str().find("the database held: 5040"), std::string::npos) << again.str();
  EXPECT_EQ(fx.scalar("SELECT VALOR FROM PAR WHERE NOMBRE = 'TopDedF'"), "1340");
}

TEST(PresetCommand, RefusesUnusableOptions) {
  Fixture fx;
  std::ostringstream out;
  EXPECT_EQ(presetCommand(options(fx, "20x4", ""), out, Lang::english()), 2);
  // Well formed, unlike 20x4, but earlier than 2017, the first year the command accepts.
  EXPECT_EQ(presetCommand(options(fx, "2016", ""), out, Lang::english()), 2);
  EXPECT_EQ(presetCommand(options(fx, "2024", "26"), out, Lang::english()), 2);
  PresetOptions missing = options(fx, "2024", "");
  missing.db = fx.dir() + "/none.db";
  EXPECT_EQ(presetCommand(missing, out, Lang::english()), 2);
  // One count after all the calls is enough: a refused call that had stored a parameter here would
  // leave a row.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM PAR"), "0");
}

}  // namespace
}  // namespace srfs4::app

// The law tables by version of the rules: the withholding tables of art. 383,
// the exempt 25 % and its cap, the overall cap of deductions and exempt
// income, the cap of voluntary savings; and the UVT of each year.
#include "company/law_tables.h"

namespace srfs4 {

namespace {

// A row of art. 383 whose UVT subtracted are its lower bound.
PresetTaxRow row(double from, std::optional<double> to, double rate, double add) {
  return PresetTaxRow{from, to, rate, add, std::nullopt};
}

// Art. 383 as it stood in each version (lower bound, upper bound, rate, UVT added).
const std::vector<PresetTaxRow> kTable2017 = {
    row(0, 95, 0, 0), row(95, 150, 19, 0), row(150, 360, 28, 10), row(360, std::nullopt, 33, 69)};
const std::vector<PresetTaxRow> kTable2019 = {row(0, 87, 0, 0),
                                              row(87, 145, 19, 0),
                                              row(145, 335, 28, 11),
                                              row(335, 640, 33, 64),
                                              row(640, 945, 35, 165),
                                              row(945, 2300, 37, 272),
                                              row(2300, std::nullopt, 39, 773)};
const std::vector<PresetTaxRow> kTable2020 = {row(0, 95, 0, 0),
                                              row(95, 150, 19, 0),
                                              row(150, 360, 28, 10),
                                              row(360, 640, 33, 69),
                                              row(640, 945, 35, 162),
                                              row(945, 2300, 37, 268),
                                              row(2300, std::nullopt, 39, 770)};

LawRules rules(int law, const char* cls, const std::vector<PresetTaxRow>& table, double exemptUvt,
               bool perYear, std::optional<double> overallUvt, const char* tableLaw,
               const char* capsLaw) {
  LawRules r;
  r.law = law;
  r.taxClass = cls;
  r.table = table;
  r.exemptCapUvt = exemptUvt;
  r.exemptCapPerYear = perYear;
  r.overallCapUvtYear = overallUvt;
  r.tableLaw = tableLaw;
  r.exemptLaw = capsLaw;
  r.overallLaw = capsLaw;
  r.savingsLaw = "Ley 1819 de 2016";
  return r;
}

const std::vector<LawRules>& allRules() {
  static const std::vector<LawRules> kRules = {
      // The table of 2017 came with Ley 1819 de 2016, that of 2019 with Ley
      // 1943 de 2018, the one in force since 2020 with Ley 2010 de 2019; Ley
      // 2277 de 2022 set the caps of 2023 on.
      rules(2017, "2017", kTable2017, 240, false, 5040, "Ley 1819 de 2016", "Ley 1819 de 2016"),
      rules(2019, "2019", kTable2019, 240, false, 5040, "Ley 1943 de 2018", "Ley 1819 de 2016"),
      rules(2020, "2020", kTable2020, 240, false, 5040, "Ley 2010 de 2019", "Ley 1819 de 2016"),
      rules(2023, "2020", kTable2020, 790, true, std::nullopt, "Ley 2010 de 2019",
            "Ley 2277 de 2022"),
      rules(2024, "2020", kTable2020, 790, true, 1340, "Ley 2010 de 2019", "Ley 2277 de 2022"),
  };
  return kRules;
}

constexpr struct {
  int year;
  double value;
} kUvt[] = {{2017, 31859}, {2018, 33156}, {2019, 34270}, {2020, 35607}, {2021, 36308},
            {2022, 38004}, {2023, 42412}, {2024, 47065}, {2025, 49799}, {2026, 52374}};

}  // namespace

const LawRules* lawRules(int year) {
  const LawRules* found = nullptr;
  for (const LawRules& r : allRules())
    if (r.law <= year) found = &r;
  return found;
}

double publishedUvt(int year) {
  for (const auto& u : kUvt)
    if (u.year == year) return u.value;
  return 0;
}

}  // namespace srfs4

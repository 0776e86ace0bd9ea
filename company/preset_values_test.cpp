// The table of what each version of the rules writes: the values of the
// caps for every version, a half-year period, and the arithmetic that the
// meaning shows beside each.
#include "company/preset_values.h"

#include <gtest/gtest.h>

namespace srfs4 {
namespace {

const PresetValue& find(const std::vector<PresetValue>& values, const std::string& name) {
  for (const PresetValue& v : values)
    if (v.name == name) return v;
  static const PresetValue none{PresetValue::Where::Parameter, "", "", ""};
  ADD_FAILURE() << name << " is not written";
  return none;
}

TEST(PresetValues, EachVersionOfTheRulesWritesItsCapsWithTheirArithmetic) {
  struct Case {
    int law;
    double uvt;
    int months;
    const char* topDed;      // voluntary savings cap, UVT of the period
    const char* topDedF;     // overall cap, UVT of the period
    const char* retTopeExn;  // exempt cap a month, divided by 100
    const char* exemptHow;   // the arithmetic of the exempt cap
  };
  const Case cases[] = {
      {2018, 33156, 12, "3800", "5040", "79574.4", "240 UVT a month: 240 x 33,156 = 7,957,440 a month"},
      {2020, 35607, 6, "1900", "2520", "85456.8", "240 UVT a month: 240 x 35,607 = 8,545,680 a month"},
      {2023, 42412, 12, "3800", "999999999", "27921.2333",
       "790 UVT a year: 790 x 42,412 / 12 months = 2,792,123.33 a month"},
      {2026, 52374, 12, "3800", "1340", "34479.55",
       "790 UVT a year: 790 x 52,374 / 12 months = 3,447,955 a month"},
      {2026, 52374, 6, "1900", "670", "68959.1",
       "790 UVT a year: 790 x 52,374 / 6 months = 6,895,910 a month"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rules of " + std::to_string(c.law) + ", " + std::to_string(c.months) + " months");
    const LawRules* law = lawRules(c.law);
    ASSERT_NE(law, nullptr);
    const Lang lang = Lang::english();
    const auto values = presetValues({*law, c.uvt, c.months, lang});
    EXPECT_EQ(find(values, "TopDed").value, c.topDed);
    EXPECT_EQ(find(values, "TopDedF").value, c.topDedF);
    EXPECT_EQ(find(values, "RetTopeExn").value, c.retTopeExn);
    EXPECT_NE(find(values, "RetTopeExn").meaning.find(c.exemptHow), std::string::npos)
        << find(values, "RetTopeExn").meaning;
    EXPECT_EQ(find(values, "EXN_SEM").where, PresetValue::Where::PolicyRecord);
    EXPECT_EQ(find(values, "CLASE_TIMP").value, law->taxClass);
    for (const PresetValue& v : values) EXPECT_FALSE(v.meaning.empty()) << v.name;
  }
}

TEST(PresetValues, MeaningsAreInTheRequestsLanguage) {
  const Lang spanish = Lang::spanish();
  const auto values = presetValues({*lawRules(2026), 52374, 12, spanish});
  EXPECT_NE(find(values, "TopDed").meaning.find("UVT"), std::string::npos);
  EXPECT_EQ(find(values, "TopDed").meaning.find("voluntary pension"), std::string::npos)
      << find(values, "TopDed").meaning;
}

}  // namespace
}  // namespace srfs4

// The table of what each version of the rules writes. Every entry computes
// its value from the law's figures, the UVT and the period's months, and
// says how, so that `srfs4 preset` shows the arithmetic beside the value.
#include "company/preset_values.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/decimal.h"
#include "core/picture.h"
#include "core/text.h"
#include "i18n/local_format.h"
#include "step/parameter_table.h"

namespace srfs4 {

namespace {

// A TopDedF that can never bind: the rules of 2023 have no cap in UVT, and a
// value of 0 would select the built-in 5,040 UVT.
constexpr double kNoUvtCap = 999999999;

struct Computed {
  std::string value, meaning;
};

using Compute = Computed (*)(const PresetContext&);

struct Entry {
  PresetValue::Where where;
  std::string_view name;  // a key of the table of parameters, or a PRF column
  Compute compute;
};

// A cap left to the procedure's built-in value: 0, and the table's fallback
// named in the meaning.
Computed builtIn(const PresetContext& c, std::string_view parameter, const std::string& what) {
  return {"0", trf(c.lang, "{}: 0 = the built-in {}", what,
                   c.lang.text(parameterInfo(parameter).fallback))};
}

Computed voluntaryCap(const PresetContext& c) {
  const double topDed = c.law.voluntaryCapUvtYear * c.months / 12;
  return {numberText(topDed),
          trf(c.lang,
              "voluntary pension and AFC savings: at most {} UVT a year, {} UVT for a "
              "period of {} months",
              shownNumber(c.lang, c.law.voluntaryCapUvtYear, 4), shownNumber(c.lang, topDed, 4), c.months)};
}

Computed overallPercent(const PresetContext& c) {
  return {numberText(c.law.overallPercent),
          trf(c.lang,
              "overall cap: deductions and exempt income at most {} % of the income net "
              "of mandatory contributions",
              shownNumber(c.lang, c.law.overallPercent, 2))};
}

Computed overallCapUvt(const PresetContext& c) {
  if (!c.law.overallCapUvtYear)
    return {numberText(kNoUvtCap),
            trf(c.lang,
                "no overall cap in UVT under the rules of {}: a value that never binds (0 "
                "would mean the built-in {} UVT)",
                c.law.law, shownNumber(c.lang, 5040))};
  const double capUvt = *c.law.overallCapUvtYear * c.months / 12;
  return {numberText(capUvt),
          trf(c.lang,
              "overall cap also at most {} UVT a year: {} UVT for a period of {} months "
              "({} at the UVT {})",
              shownNumber(c.lang, *c.law.overallCapUvtYear, 4), shownNumber(c.lang, capUvt, 4), c.months,
              shownNumber(c.lang, capUvt * c.uvt), shownNumber(c.lang, c.uvt))};
}

// The parameter holds the monthly cap divided by 100: the run multiplies it
// by the employee's exempt months.
Computed exemptCap(const PresetContext& c) {
  const double months = c.months;
  double monthly = c.law.exemptCapPerYear ? c.law.exemptCapUvt * c.uvt / months
                                          : c.law.exemptCapUvt * c.uvt;
  monthly = roundHalfAway(monthly, 2);
  const std::string capUvt = shownNumber(c.lang, c.law.exemptCapUvt, 4);
  const std::string how =
      c.law.exemptCapPerYear
          ? trf(c.lang, "{0} UVT a year: {0} x {1} / {2} months = {3} a month", capUvt,
                shownNumber(c.lang, c.uvt), c.months, shownNumber(c.lang, monthly, 2))
          : trf(c.lang, "{0} UVT a month: {0} x {1} = {2} a month", capUvt, shownNumber(c.lang, c.uvt),
                shownNumber(c.lang, monthly, 2));
  return {numberText(monthly / 100),
          trf(c.lang,
              "exempt {} % of labour income capped at {} (the parameter holds the "
              "monthly amount divided by 100; the run multiplies it by the employee's "
              "exempt months Denom_4$)",
              shownNumber(c.lang, c.law.exemptPercent, 2), how)};
}

constexpr Entry kEntries[] = {
    {PresetValue::Where::Parameter, "TopDed", voluntaryCap},
    {PresetValue::Where::Parameter, "Prf:ProcDed", overallPercent},
    {PresetValue::Where::Parameter, "TopDedF", overallCapUvt},
    {PresetValue::Where::Parameter, "RetTopeExn", exemptCap},
    {PresetValue::Where::Parameter, "TopSalud",
     [](const PresetContext& c) { return builtIn(c, "TopSalud", tr(c.lang, "prepaid health")); }},
    {PresetValue::Where::Parameter, "RetTopViv",
     [](const PresetContext& c) {
       return builtIn(c, "RetTopViv", tr(c.lang, "housing-loan interest"));
     }},
    {PresetValue::Where::Parameter, "TopDepend",
     [](const PresetContext& c) { return builtIn(c, "TopDepend", tr(c.lang, "dependents")); }},
    {PresetValue::Where::Parameter, "PorcDep",
     [](const PresetContext& c) {
       return Computed{"10", tr(c.lang, "dependents: 10 % of gross labour income")};
     }},
    {PresetValue::Where::PolicyRecord, "CLASE_TIMP",
     [](const PresetContext& c) {
       return Computed{c.law.taxClass, tr(c.lang, "tax-table class of the policy record")};
     }},
    {PresetValue::Where::PolicyRecord, "EXN_SEM",
     [](const PresetContext& c) {
       return Computed{numberText(c.law.exemptPercent),
                       tr(c.lang, "exempt share of labour income, percent")};
     }},
    {PresetValue::Where::PolicyRecord, "PRC_OBL",
     [](const PresetContext& c) {
       return Computed{
           numberText(c.law.voluntaryPercent),
           tr(c.lang, "voluntary pension and AFC savings: at most this percent of income")};
     }},
};

}  // namespace

std::string numberText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string shownNumber(const Lang& lang, double v, int decimals) {
  bool hasFraction = std::fabs(v - std::round(v)) > 1e-9;
  if (decimals <= 0 || !hasFraction) return localNumber(lang, v, 0);
  // At most `decimals` places, without the trailing zeros ("3,8" rather than "3,8000").
  std::string text = localNumber(lang, v, decimals);
  while (text.back() == '0') text.pop_back();
  if (text.back() == ',' || text.back() == '.') text.pop_back();
  return text;
}

std::vector<PresetValue> presetValues(const PresetContext& context) {
  std::vector<PresetValue> values;
  for (const Entry& e : kEntries) {
    Computed c = e.compute(context);
    // Parameters are named by the table of parameters, so that a preset
    // can only set what the procedure reads.
    std::string name = e.where == PresetValue::Where::Parameter
                           ? std::string(parameterInfo(e.name).name)
                           : std::string(e.name);
    values.push_back({e.where, std::move(name), std::move(c.value), std::move(c.meaning)});
  }
  return values;
}

}  // namespace srfs4

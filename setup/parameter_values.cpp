/*
 * Compares the text of one policy parameter with the type, unit and width its table row declares,
 * and reports what the run would make of it. Blank text passes first, then text, dates and numbers
 * are judged in that order, each branch returning its own verdict. The numeric branch relies on
 * plainNumberText before it converts anything. A separate function picks a sample value from the
 * same row for use in a fix.
 */
#include "setup/parameter_values.h"

#include <cctype>

#include "core/daynum.h"
#include "core/text.h"

namespace srfs4 {

namespace {

// Takes off blanks only, so a tab stays and makes a number invalid. The view points into the
// caller's text and lives no longer than it.
std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// Characters of a text, counted as the parameter readers cut it.
std::size_t characters(std::string_view t) { return characterCount(t); }

// Real, Div100 and Times100 are left out because a fraction is legitimate there.
bool wholeNumberType(ParameterType t) {
  return t == ParameterType::Byte || t == ParameterType::Short || t == ParameterType::Long;
}

// Codes that are cut without meaning it; a one-letter switch that reads "No"
// as "N" is the host's way and is not worth a word.
bool cutMatters(const ParameterInfo& p) {
  switch (p.unit) {
    case ParameterUnit::Group:
    case ParameterUnit::Employee:
    case ParameterUnit::Variable:
    case ParameterUnit::UnitName:
      return true;
    case ParameterUnit::Choice:
      return p.width > 1;
    default:
      return false;
  }
}

std::string unitPhrase(ParameterUnit u, const Lang& lang) {
  switch (u) {
    case ParameterUnit::Months:
      return tr(lang, "a number of months");
    case ParameterUnit::Days:
      return tr(lang, "a number of days");
    case ParameterUnit::Uvt:
      return tr(lang, "an amount in UVT");
    case ParameterUnit::Money:
      return tr(lang, "an amount in pesos");
    case ParameterUnit::Percent:
      return tr(lang, "a percentage");
    case ParameterUnit::Variable:
      return tr(lang, "a worker-variable number");
    default:
      return tr(lang, "a number");
  }
}

}  // namespace

// At least one digit is required, so "", "-" and "." fail while ".5" and "5." pass. A second point
// or an exponent fails too: "1e3" stops at the "e".
bool plainNumberText(std::string_view text) {
  std::string_view t = trimmed(text);
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  bool digits = false, point = false;
  for (char c : t) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

ValueProblem checkParameterValue(const ParameterInfo& p, std::string_view value, const Lang& lang) {
  const std::string_view t = trimmed(value);
  if (t.empty()) return {};
  if (p.type == ParameterType::Text) {
    // RetAgTik has width 4, so "ALIMENTOS" is reported as read "ALIM".
    if (cutMatters(p) && characters(clip(value)) > static_cast<std::size_t>(p.width))
      return {ValueProblem::Suspicious,
              trf(lang, "longer than the {} characters the run reads; it reads \"{}\".", p.width,
                  clip(fixed(value, static_cast<std::size_t>(p.width))))};
    return {};
  }
  // Dates must be handled before the numeric test: their rows have type Long, and "2026-03-31" is
  // not a plain number.
  if (p.unit == ParameterUnit::Date) {
    if (t.size() == 10 && t[4] == '-') {
      if (parseIsoDate(t).value_or(0) > 0) return {};
      return {ValueProblem::NotOfType, tr(lang, "not a real date; the run reads no date.")};
    }
    if (plainNumberText(t) && textToReal(t) == 0) return {};  // 0: no date
    return {ValueProblem::NotOfType,
            tr(lang, "not a date written YYYY-MM-DD; the run reads no date.")};
  }
  if (!plainNumberText(t)) {
    // Only the first comma is replaced: "3800,5" becomes "3800.5" and gets the hint about the
    // point, while "1,2,3" gets the general message.
    const bool decimalComma = t.find(',') != std::string_view::npos &&
                              plainNumberText(std::string(t).replace(t.find(','), 1, "."));
    return {ValueProblem::NotOfType,
            decimalComma
                ? trf(lang,
                      "not a number ({}); the run reads it as 0: write the decimal point "
                      "as \".\".",
                      unitPhrase(p.unit, lang))
                : trf(lang, "not a number ({}); the run reads it as 0.", unitPhrase(p.unit, lang))};
  }
  if (wholeNumberType(p.type)) {
    const double v = textToReal(t);
    // With "12.5" the real value differs from the whole one, which shows that something is lost.
    if (v != static_cast<double>(textToLong(t)))
      return {ValueProblem::Suspicious,
              trf(lang, "not a whole number; the run reads {}.", textToLong(t))};
    // A value of 300 does not fit a Byte, and 70000 does not fit a Short.
    const bool outOfRange = (p.type == ParameterType::Byte && (v < 0 || v > 255)) ||
                            (p.type == ParameterType::Short && (v < -32768 || v > 32767));
    if (outOfRange)
      return {ValueProblem::Suspicious, tr(lang, "out of the range the run can hold.")};
  }
  return {};
}

std::string exampleValue(const ParameterInfo& p) {
  const std::string_view name = p.name;
  // Without this line the row, which has no fallback, would get the "12" of its unit.
  if (name == "RetSemDenB") return "13";
  // The number a blank stands for ("3800 UVT", "360 days") is the likeliest value.
  std::size_t digits = 0;
  // Reads the leading digits of the untranslated fallback, so "3800 UVT" gives "3800" in any
  // language. A fallback in words, such as "the months of RetSemDenB", gives no digits and leaves
  // the choice to the unit.
  while (digits < p.fallback.size() && std::isdigit(static_cast<unsigned char>(p.fallback[digits])))
    ++digits;
  if (digits > 0) return std::string(p.fallback.substr(0, digits));
  switch (p.unit) {
    case ParameterUnit::Months:
      return "12";
    case ParameterUnit::Days:
      return "360";
    case ParameterUnit::Date:
      return "2026-01-01";
    case ParameterUnit::Uvt:
      return "16";
    case ParameterUnit::Money:
      return "0";
    case ParameterUnit::Percent:
      return "40";
    case ParameterUnit::Variable:
      return p.type == ParameterType::Text ? "SALUD_OBLIGATORIA" : "3";
    case ParameterUnit::Group:
      return "BSAL";
    case ParameterUnit::Employee:
      return "1001";
    case ParameterUnit::Switch:
      return p.type == ParameterType::Text ? "S" : "1";
    case ParameterUnit::UnitName:
      return "UVT";
    case ParameterUnit::Number:
      return "41";
    case ParameterUnit::Choice:
    case ParameterUnit::Text:
      return "N";
  }
  return "";
}

}  // namespace srfs4

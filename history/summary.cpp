// The summary of a run's changes (see summary.h).
#include "history/summary.h"

#include <algorithm>
#include <cstdlib>

#include "core/decimal.h"

namespace srfs4::history {

// Grouping commas are dropped before parsing, so "1,234.56" is read as 1234.56. Their position is
// not checked: "12,34" reads as 1234. A text that Decimal refuses gives nullopt, so the caller can
// tell it from a real 0.00.
std::optional<Percent> Percent::parse(std::string_view text) {
  std::string plain;
  for (char c : text)
    if (c != ',') plain.push_back(c);
  std::optional<Decimal> d = Decimal::parse(plain);
  // The value is rounded to two places first, so the division by 100 drops only zeros: 8.50 is
  // 85000 in four-place units and becomes 850 hundredths.
  if (!d) return std::nullopt;
  // Decimal holds four places: two more than a percentage shows.
  __int128 units = d->rounded(2).scaled() / 100;
  return Percent{static_cast<int64_t>(units)};
}

std::string Percent::text() const {
  // The sign is taken off here and put back from hundredths itself, because v / 100 loses it for
  // values under one point: -25 would otherwise print as "0.25".
  int64_t v = hundredths < 0 ? -hundredths : hundredths;
  std::string cents = std::to_string(v % 100);
  // Pads the cents to two digits: 805 gives "5" and then "05", for "8.05".
  if (cents.size() < 2) cents.insert(0, "0");
  return std::string(hundredths < 0 ? "-" : "") + std::to_string(v / 100) + "." + cents;
}

std::string pointsText(int64_t hundredths) {
  std::string t = Percent{hundredths}.text();
  // Percent::text already writes the minus, so only the plus is added, and zero stays unsigned.
  return hundredths > 0 ? "+" + t : t;
}

std::string omissionCode(Omission o) {
  // These codes are stored, and omissionOfCode finds a rule by comparing against them, so a
  // changed spelling would no longer match rows already written.
  switch (o) {
    case Omission::HiredAfterPeriod:
      return "hired-after-period";
    case Omission::Procedure1:
      return "procedure-1";
    case Omission::NPag:
      return "npag";
    case Omission::TooFewDays:
      return "too-few-days";
    case Omission::NoIncome:
      return "no-income";
    case Omission::NoMonths:
      return "no-months";
    case Omission::Error:
      return "error";
  }
  return "error";
}

std::optional<Omission> omissionOfCode(std::string_view code) {
  // Searches kOmissions, so a rule missing from that array could be written but not read back.
  for (Omission o : kOmissions)
    if (omissionCode(o) == code) return o;
  return std::nullopt;
}

std::string omissionText(Omission o, const Lang& lang) {
  switch (o) {
    case Omission::HiredAfterPeriod:
      return tr(lang, "hired after the period");
    case Omission::Procedure1:
      return tr(lang, "a procedure-1 rule (\"RetSemPm1Ps4\")");
    case Omission::NPag:
      return "\"PRf:NPAG\"";
    case Omission::TooFewDays:
      return tr(lang, "too few days (\"RteTopDias\")");
    case Omission::NoIncome:
      return tr(lang, "no income");
    case Omission::NoMonths:
      return tr(lang, "months to divide by not positive");
    case Omission::Error:
      return tr(lang, "an error");
  }
  return tr(lang, "an error");
}

Omission omissionOf(SkipRule rule) {
  switch (rule) {
    case SkipRule::HiredAfter:
      return Omission::HiredAfterPeriod;
    case SkipRule::NotPaidHere:
      return Omission::NPag;
    case SkipRule::Procedure1:
      return Omission::Procedure1;
    case SkipRule::TooFewDays:
      return Omission::TooFewDays;
    case SkipRule::NoIncome:
      return Omission::NoIncome;
    case SkipRule::NoMonths:
      return Omission::NoMonths;
    case SkipRule::None:
      return Omission::Error;  // not read, or dropped on the way
  }
  return Omission::Error;
}

namespace {

// Half away from zero, exactly, in whole numbers.
int64_t divideRounded(__int128 sum, int64_t count) {
  // Division truncates toward zero and the remainder takes the sum's sign, so its size is compared
  // with half the count. For -5 over 2, q is -2 and the rest 1; 2 * 1 reaches 2, so q becomes -3.
  // The count must be positive.
  __int128 q = sum / count, rest = sum % count;
  if (rest < 0) rest = -rest;
  if (2 * rest >= count) q += sum < 0 ? -1 : 1;
  return static_cast<int64_t>(q);
}

// The largest changes first; equal changes by employee code.
bool largerRise(const PercentChange& a, const PercentChange& b) {
  if (a.points() != b.points()) return a.points() > b.points();
  // The tie by code keeps the order of equal changes independent of the order of the run.
  return a.employee < b.employee;
}
bool largerFall(const PercentChange& a, const PercentChange& b) {
  if (a.points() != b.points()) return a.points() < b.points();
  return a.employee < b.employee;
}

// Keeps the list at its few largest entries.
template <class Less>
void keepLargest(std::vector<PercentChange>& list, PercentChange change, Less less) {
  list.push_back(std::move(change));
  std::sort(list.begin(), list.end(), less);
  // The list is cut after each addition, so at most kExtremes + 1 entries are ever sorted. A
  // dropped entry could not come back, since later additions only push it further down.
  if (list.size() > Summary::kExtremes) list.resize(Summary::kExtremes);
}

}  // namespace

Percent meanOf(const std::vector<int64_t>& hundredths) {
  if (hundredths.empty()) return {};
  __int128 sum = 0;
  for (int64_t v : hundredths) sum += v;
  return Percent{divideRounded(sum, static_cast<int64_t>(hundredths.size()))};
}

Percent medianOf(std::vector<int64_t> hundredths) {
  if (hundredths.empty()) return {};
  const std::size_t n = hundredths.size();
  std::sort(hundredths.begin(), hundredths.end());
  if (n % 2 == 1) return Percent{hundredths[n / 2]};
  return Percent{
      divideRounded(static_cast<__int128>(hundredths[n / 2 - 1]) + hundredths[n / 2], 2)};
}

void ProcedureMoves::add(const std::string& before, const std::string& after, Moved who) {
  // Both codes are compared exactly, so they must arrive clipped. The count goes up even when the
  // list is full: after 25 moves to 2, to2 is 25 and listedTo2 holds 20.
  if (before == "1" && after == "2") {
    ++to2;
    if (listedTo2.size() < kListed) listedTo2.push_back(std::move(who));
  } else if (before == "2" && after == "1") {
    ++to1;
    if (listedTo1.size() < kListed) listedTo1.push_back(std::move(who));
  }
}

void SummaryBuilder::calculated(const std::string& employee, Percent before, Percent after) {
  // Read is counted here and in skipped(), so it stays the sum of calculated and skipped.
  ++summary_.read;
  ++summary_.calculated;
  before_.push_back(before.hundredths);
  after_.push_back(after.hundredths);
  PercentChange change{employee, before, after};
  if (change.points() > 0) {
    ++summary_.up;
    keepLargest(rises_, change, largerRise);
  } else if (change.points() < 0) {
    ++summary_.down;
    keepLargest(falls_, change, largerFall);
  } else {
    ++summary_.same;
  }
}

void SummaryBuilder::skipped(const std::string& employee, Omission why) {
  ++summary_.read;
  ++summary_.skipped;
  summary_.skippedBy[why].push_back(employee);
}

Summary SummaryBuilder::result() const {
  Summary s = summary_;
  s.rises = rises_;
  s.falls = falls_;
  // With nobody calculated the four figures stay nullopt; meanOf and medianOf would give 0.00,
  // which reads like a real result.
  if (!before_.empty()) {
    s.meanBefore = meanOf(before_);
    s.meanAfter = meanOf(after_);
    s.medianBefore = medianOf(before_);
    s.medianAfter = medianOf(after_);
  }
  return s;
}

}  // namespace srfs4::history

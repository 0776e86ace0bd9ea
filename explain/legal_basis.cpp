// The legal basis of the steps of a support (see legal_basis.h).
#include "explain/legal_basis.h"

#include "i18n/local_format.h"

namespace srfs4::app {

namespace {

// UVT and percentages of the rules are whole numbers.
std::string count(const Lang& L, double v) { return localNumber(L, v, 0); }

}  // namespace

// Each string is one reference, ready to print. The citation goes in as an argument and is no part
// of the message, so a translation cannot alter it. `rules` matters to Savings, Exempt, Overall
// and Table alone; the other topics give the same lines with or without it.
std::vector<std::string> legalBasis(LegalTopic topic, const LawRules* rules, const Lang& L) {
  // There is no default case, so that a compiler can warn when a topic is added to LegalTopic
  // without its text here.
  switch (topic) {
    case LegalTopic::Procedure:
      return {trf(L,
                  "{}: under procedure 2 the employer fixes a withholding percentage every "
                  "June and December and applies it to the next six months' payments",
                  "Estatuto Tributario art. 386")};
    case LegalTopic::Months:
      return {trf(L,
                  "{}: the payments of the previous twelve months are divided by 13, or by the "
                  "months worked when the employee has worked less than a year",
                  "Estatuto Tributario art. 386")};
    case LegalTopic::Income:
      return {trf(L, "{}: payments that arise from an employment relationship are labour income",
                  "Estatuto Tributario art. 103"),
              trf(L, "{}: the payments of the period enter the fixed percentage",
                  "Estatuto Tributario art. 386")};
    case LegalTopic::IntegralSalary:
      return {trf(L, "{}: the benefit share of an integral salary (30 %) is not salary",
                  "Código Sustantivo del Trabajo art. 132")};
    case LegalTopic::Bonus:
      return {trf(L, "{}: food payments to lower-paid workers are not their income",
                  "Estatuto Tributario art. 387-1")};
    case LegalTopic::Pension:
      return {trf(L,
                  "{}: the worker's mandatory contributions to pension and to the pension "
                  "solidarity fund are not taxable income",
                  "Estatuto Tributario art. 55")};
    case LegalTopic::Health:
      return {trf(L, "{}: the worker's mandatory health contributions are not taxable income",
                  "Estatuto Tributario art. 56")};
    // The braces hold the local `articles`: without them the later case labels would jump past its
    // initialisation, which does not compile. Exempt, Overall and Table have theirs for the same
    // reason.
    case LegalTopic::Savings: {
      const std::string articles = "Estatuto Tributario arts. 126-1, 126-4";
      // Must come before the first use of `rules`: with nullptr the caps are mentioned without
      // their figures.
      if (rules == nullptr)
        return {trf(L, "{}: voluntary pension and AFC savings are exempt within their caps",
                    articles)};
      // The arguments follow the placeholders: the articles, the law, the percentage of the
      // income, the yearly cap in UVT. A change to the message must keep the two in step.
      return {trf(L,
                  "{} ({}): voluntary pension and AFC savings are exempt up to {} % of the "
                  "income and {} UVT a year",
                  articles, rules->savingsLaw, count(L, rules->voluntaryPercent),
                  count(L, rules->voluntaryCapUvtYear))};
    }
    // Three references, in the order they are printed: the deductions as such, the interest, then
    // the limits. The limits are words of the message and do not come from `rules`, so they read
    // the same whatever the run's year.
    case LegalTopic::Deductions:
      return {trf(L,
                  "{}: housing-loan interest, prepaid health and dependents are subtracted from "
                  "the withholding base",
                  "Estatuto Tributario art. 387"),
              trf(L, "{}: housing-loan interest and ICETEX student-loan interest",
                  "Estatuto Tributario art. 119"),
              trf(L,
                  "{}: at most 100 UVT a month of housing interest, 16 UVT a month of prepaid "
                  "health, and for dependents 10 % of the gross labour income up to 32 UVT a "
                  "month",
                  "Decreto 1625 de 2016 art. 1.2.4.1.6")};
    case LegalTopic::Exempt: {
      const std::string article = "Estatuto Tributario art. 206 num. 10";
      // Without rules the 25 % still stands, as part of the message, but the cap is named without
      // a figure.
      if (rules == nullptr)
        return {trf(L, "{}: 25 % of labour payments is exempt within its cap", article)};
      // The same exemptCapUvt is a yearly or a monthly amount according to this flag, so the two
      // messages differ in their last word: a cap of 240 with the flag off reads "at most 240 UVT
      // a month". Reading the cap without the flag would be wrong by a factor of twelve.
      if (rules->exemptCapPerYear)
        return {trf(L, "{} ({}): {} % of labour payments is exempt, at most {} UVT a year",
                    article, rules->exemptLaw, count(L, rules->exemptPercent),
                    count(L, rules->exemptCapUvt))};
      return {trf(L, "{} ({}): {} % of labour payments is exempt, at most {} UVT a month", article,
                  rules->exemptLaw, count(L, rules->exemptPercent), count(L, rules->exemptCapUvt))};
    }
    case LegalTopic::Overall: {
      const std::string article = "Estatuto Tributario art. 336 num. 3";
      // Without rules the text says "a share", since the percentage is known from the rules alone.
      if (rules == nullptr)
        return {trf(L,
                    "{}: deductions and exempt income together are limited to a share of the "
                    "income less the non-taxable income",
                    article)};
      // The yearly cap may be absent, and is dereferenced just inside this branch; without it the
      // percentage is the one limit cited.
      if (rules->overallCapUvtYear)
        return {trf(L,
                    "{} ({}): deductions and exempt income together at most {} % of the income "
                    "less the non-taxable income, and at most {} UVT a year",
                    article, rules->overallLaw, count(L, rules->overallPercent),
                    count(L, *rules->overallCapUvtYear))};
      return {trf(L,
                  "{} ({}): deductions and exempt income together at most {} % of the income "
                  "less the non-taxable income",
                  article, rules->overallLaw, count(L, rules->overallPercent))};
    }
    // Cites the article alone: the value of the year's UVT is not part of the line.
    case LegalTopic::Uvt:
      return {trf(L, "{}: the tax value unit (UVT) of each year", "Estatuto Tributario art. 868")};
    case LegalTopic::Table: {
      const std::string article = "Estatuto Tributario art. 383";
      if (rules == nullptr)
        return {trf(L, "{}: the withholding table of labour income, in UVT", article)};
      return {trf(L, "{} ({}): the withholding table of labour income, monthly base in UVT",
                  article, rules->tableLaw)};
    }
  }
  // Each topic returns from its case, so this is reached just by a value outside the enumeration;
  // the support then has no reference for the step.
  return {};
}

}  // namespace srfs4::app

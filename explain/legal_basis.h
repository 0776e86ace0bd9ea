// The legal basis of each step of a support, in the words of the rules in
// force in the run's year (company/law_tables.h): the article of the
// Estatuto Tributario, the law that set it, and what it says in one line.
// The articles and the laws are cited as the law names them, in either
// language; what they say is in the reader's.
#pragma once

#include <string>
#include <vector>

#include "company/law_tables.h"
#include "i18n/lang.h"

namespace srfs4::app {

// The topics of the steps that cite a rule.
enum class LegalTopic {
  Procedure,       // art. 386: the fixed percentage of procedure 2
  Months,          // art. 386: divided by 13 or by the months worked
  Income,          // art. 103: labour income
  IntegralSalary,  // Código Sustantivo del Trabajo art. 132
  Bonus,           // art. 387-1: food payments
  Pension,         // art. 55
  Health,          // art. 56
  Savings,         // arts. 126-1 and 126-4
  Deductions,      // art. 387, art. 119, Decreto 1625 de 2016 art. 1.2.4.1.6
  Exempt,          // art. 206 num. 10
  Overall,         // art. 336
  Uvt,             // art. 868
  Table,           // art. 383
};

// The references of a topic under `rules` (nullptr: the year has no version
// of the rules known to the program; only the articles are cited).
std::vector<std::string> legalBasis(LegalTopic topic, const LawRules* rules, const Lang& lang);

}  // namespace srfs4::app

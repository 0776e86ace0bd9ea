// What the printed report shows, gathered during the run or after it: the
// page-header values, each calculated employee's detail texts, the totals
// of the money columns, the new percentages and the summary of changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/decimal.h"
#include "core/run.h"
#include "run/run_summary.h"

namespace srfs4 {

// The page header's values as printed.
struct ReportHeader {
  std::string empresa, fecha, fi, ff, usuario, hora, uvt, ano;
  bool simulation = false;  // a simulated run: the header says nothing was stored
};
ReportHeader reportHeader(const Run& r);

// The texts of one detail band, in the band's order (the layout's table):
// code, name, the two procedures, the two percentages, then the amounts of
// the first line, then those of the second line with the hire date.
constexpr std::size_t kDetailFields = 23;
using DetailTexts = std::array<std::string, kDetailFields>;

// Field numbers that the report uses by name.
enum DetailField : std::size_t {
  kEmpleado = 0,
  kNombre = 1,
  kRfteAnt = 4,
  kRfteAct = 5,
  kFechaAntiguedad = 21
};

// The current employee's detail: each amount read through its source picture
// and printed in its detail picture, leading blanks dropped.
DetailTexts detailTexts(const Run& r);

// True for the fields that are money and get a total.
bool isMoneyField(std::size_t field);

// The details of a run, held compactly (one text per employee), with the
// totals and tallies kept as they are added.
class ReportDetails {
 public:
  void add(const DetailTexts& d);
  void add(const Run& r) { add(detailTexts(r)); }
  void clear();

  std::size_t size() const { return starts_.size(); }
  DetailTexts row(std::size_t i) const;

  // The sum of a money field as printed (exact decimals).
  Decimal total(std::size_t field) const { return totals_[field]; }
  // The new percentage of each employee, as printed.
  const std::vector<Decimal>& newPercents() const { return newPercents_; }
  const ChangeTally& changes() const { return changes_; }

 private:
  std::string packed_;               // the fields, each ended by '\x1f'
  std::vector<std::size_t> starts_;  // where each employee's fields begin
  std::array<Decimal, kDetailFields> totals_{};
  std::vector<Decimal> newPercents_;
  ChangeTally changes_;
};

}  // namespace srfs4

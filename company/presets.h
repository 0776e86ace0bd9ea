// Presets: the policy parameters, the policy record's law fields and the
// withholding table that one version of the rules (art. 383 and 336 of the
// Estatuto Tributario as they stood in a year) asks for, expressed through
// the parameters the procedure reads, and their writing into a database
// without overwriting what the user set unless asked to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "company/law_tables.h"
#include "company/preset_values.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4 {

// What a preset is asked to do.
struct PresetRequest {
  std::string conceptCode;           // CPT:Concepto
  int law = 0;                       // a year: the version of the rules in force then
  int year = 0;                      // year of the UVT (the run's SYF:ANO)
  int months = 12;                   // months of the accumulation period the caps apply to
  bool force = false;                // overwrite values the user set
  bool inCallerTransaction = false;  // write inside the caller's open transaction
  Lang lang = Lang::english();       // of the meanings and the failures
};

// One value the preset sets.
struct PresetItem {
  std::string where;    // "PAR", "PRF", "TIM", "ESSO", "CPT"
  std::string name;     // parameter, column, "class C", ...
  std::string value;    // as written
  std::string meaning;  // what it means, in words
  std::string current;  // what the database holds ("" when nothing)
  enum class State { Added, Same, Differs, Replaced } state = State::Added;
};

struct PresetOutcome {
  Status status;                  // failure of the database or of the request
  std::vector<PresetItem> items;  // in the order they are written
  bool written = false;           // false: nothing was changed (differences without force)
  double uvt = 0;                 // the UVT the money values were computed with
  std::string uvtSource;          // "ESSO" or "published" (in the request's language)
  int law = 0;                    // the version of the rules applied
  bool hasDifferences() const;
};

// Compares the preset with the database and, when nothing the user set
// differs (or `force` is given), writes it in one transaction: the policy
// concept when missing, the UVT of the year when ESSO lacks it, the
// parameters of the concept in PAR, the tax-table class and the exempt and
// voluntary percentages in the policy record PRF, and the table rows of the
// class in TIM. A parameter that the concept lacks but the defaults ("*")
// hold with another value counts as a difference (the concept's own value
// would hide it). Nothing is deleted except, with `force`, the rows of a
// table class that differ, which are replaced. With inCallerTransaction the
// writes go into the caller's transaction, which the caller ends.
PresetOutcome applyPreset(Connection& db, const PresetRequest& request);

}  // namespace srfs4

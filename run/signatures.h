// The signatures of a run's report and workbook: who prepared it
// ("Elaboró"), who reviewed it ("Revisó") and who approved it ("Aprobó"),
// each with the day, as the history knows them. A line nobody signed yet is
// left blank, to be signed by hand.
#pragma once

#include <string>
#include <vector>

#include "core/run.h"
#include "host/connection.h"
#include "run/run_settings.h"
#include "run/run_summary.h"

namespace srfs4 {

// One signature: its role, the person and the day (0: blank).
struct SignatureLine {
  std::string role;  // "Elaboró", "Revisó", "Aprobó"
  std::string name;  // "" when nobody signed
  int32_t day = 0;
};

// The three signatures of the run, in Spanish as the report and the workbook
// are written. Without a history, the run's user (GLO:USUARIO) prepared it
// on the run's day.
std::vector<SignatureLine> signatureLines(const Run& r);

// The signatures as the workbook's summary sheet lists them: the role with
// the person, then the day (the report's date picture, which the sheet
// holds as a date).
std::vector<LabelValue> signatureRows(const std::vector<SignatureLine>& lines);

// Who signs a recorded run (its settings applied): the person who runs it
// prepared it; a run that approves a simulation was prepared by the one who
// made the simulation, reviewed by the one who submitted it when that is
// another person, and approved by the person of the run. `recordedBy` is
// the user the history records for the run. A history that cannot be read
// leaves the lines it would have filled blank.
Run::Signatures signaturesOf(Connection& db, const Run& r, const RunSettings& settings,
                             const std::string& recordedBy);

}  // namespace srfs4

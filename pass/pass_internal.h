// Helpers shared by the files of the employee pass (private to pass/).
#pragma once

#include <string>
#include <string_view>

#include "core/run.h"
#include "core/text.h"

namespace srfs4::pass_detail {

// Characters 6 to 9 of GLO:TAB_C := the policy concept code (4 characters);
// the rest of the global is kept.
inline void putConceptInTabC(Run& r) {
  if (r.GLO.TAB_C.size() < 9) r.GLO.TAB_C.resize(9, ' ');
  r.GLO.TAB_C.replace(5, 4, fixed(r.CPT.Concepto, 4));
}

// A stop message of an interactive run: true when the user chooses to go on.
// Ending marks the run (r.endRequested): nobody more is processed and the
// driver closes the run. Without a terminal there is nobody to ask: go on.
inline bool stopMessage(Run& r, const std::string& text) {
  if (r.ui == nullptr || r.ui->stop(text)) return true;
  r.endRequested = true;
  r.endMessage = text;
  return false;
}

// A message box with the OK button alone (nothing to decide).
inline void informUser(Run& r, const std::string& text, const std::string& caption) {
  if (r.ui != nullptr) r.ui->message(text, caption, false);
}

// Codes compared with trailing blanks removed, upper-cased.
inline std::string code(std::string_view text) { return upper(clip(text)); }

// Procedure "1" of the employee record (trailing blanks do not count).
inline bool inProcedure1(const Run& r) { return sameText(r.EMP.Procedimto, "1"); }

}  // namespace srfs4::pass_detail

/*
 * Checks runMessages against a table of hand-built notices, with no server or database. Each case
 * is asked for in English and in Spanish, and the whole list is compared, so a missing, extra or
 * reordered sentence fails just as a changed word does. The cases cover no flag, each flag alone,
 * and the two missing values together.
 */
#include "server/run_messages.h"

#include <gtest/gtest.h>

namespace srfs4::app {
namespace {

// Each message from its figures, in both languages, in the page's order.
TEST(RunMessages, EachNoticeIsOneSentenceInTheReadersLanguage) {
  // The year is the same in every case, which is why the expected UVT sentences all name 2019.
  auto notices = [](bool period, bool uvt, bool nobody, long selected) {
    ProcedureNotices n;
    n.periodMissing = period;
    n.uvtMissing = uvt;
    n.taxYear = "2019";
    n.nobodyCalculated = nobody;
    // Alone this count says nothing: the first case selects 46 with no flag set and expects no
    // message.
    n.selected = selected;
    return n;
  };
  // The expected sentences are written out in full, not built through the translation calls.
  // Counts of 0, 1 and 1500 reach the three wordings for nobody calculated, and 1500 also shows
  // each language's grouping: 1,500 and 1.500.
  const struct {
    const char* id;
    ProcedureNotices n;
    std::vector<std::string> en, es;
  } cases[] = {
      {"a run calculated as asked", notices(false, false, false, 46), {}, {}},
      {"no period",
       notices(true, false, false, 0),
       {"The period has no first or no last day: the procedure did not go on."},
       {"El período no tiene primer o último día: el procedimiento no continuó."}},
      {"no UVT",
       notices(false, true, false, 0),
       {"The table ESSO has no UVT value for the year 2019: the procedure did not go on."},
       {"La tabla ESSO no tiene valor de la UVT para el año 2019: el procedimiento no continuó."}},
      {"neither",
       notices(true, true, false, 0),
       {"The period has no first or no last day: the procedure did not go on.",
        "The table ESSO has no UVT value for the year 2019: the procedure did not go on."},
       {"El período no tiene primer o último día: el procedimiento no continuó.",
        "La tabla ESSO no tiene valor de la UVT para el año 2019: el procedimiento no continuó."}},
      {"an empty selection",
       notices(false, false, true, 0),
       {"No employee matches the selection (the active employees, narrowed by the filter or the "
        "codes given): nobody was calculated."},
       {"Ningún empleado corresponde a la selección (los empleados activos, limitados por el "
        "filtro o los códigos dados): no se calculó a nadie."}},
      {"the one employee left out",
       notices(false, false, true, 1),
       {"The 1 employee selected was not calculated: a rule or an error left it out (the run's "
        "log says which)."},
       {"El 1 empleado seleccionado no se calculó: una regla o un error lo dejó fuera (el "
        "registro del cálculo dice cuál)."}},
      {"thousands left out",
       notices(false, false, true, 1500),
       {"None of the 1,500 employees selected was calculated: a rule or an error left each one "
        "out (the run's log says which)."},
       {"Ninguno de los 1.500 empleados seleccionados se calculó: una regla o un error dejó fuera "
        "a cada uno (el registro del cálculo dice cuál)."}},
  };
  for (const auto& c : cases) {
    // The id names the failing case, as all of them share these two lines; a mismatch in English
    // does not stop the Spanish check.
    EXPECT_EQ(runMessages(c.n, Lang::english()), c.en) << c.id;
    EXPECT_EQ(runMessages(c.n, Lang::spanish()), c.es) << c.id;
  }
}

}  // namespace
}  // namespace srfs4::app

/*
 * Turns the flags and figures of a ProcedureNotices into sentences in the given language; each
 * flag is tested on its own, so one run can get several sentences, and with no flag set the list
 * stays empty.
 */
#include "server/run_messages.h"

#include "i18n/local_format.h"

namespace srfs4::app {

std::vector<std::string> runMessages(const ProcedureNotices& n, const Lang& lang) {
  std::vector<std::string> messages;
  if (n.periodMissing)
    messages.push_back(
        tr(lang, "The period has no first or no last day: the procedure did not go on."));
  if (n.uvtMissing)
    messages.push_back(
        trf(lang, "The table ESSO has no UVT value for the year {}: the procedure did not go on.",
            n.taxYear));
  if (n.nobodyCalculated) {
    // The count picks the wording: 0 means the selection itself was empty, 1 takes the singular
    // and 1500 the plural. It is passed twice, as a number to choose the form and as localCount's
    // text to fill the {}.
    if (n.selected == 0)
      messages.push_back(tr(lang,
                            "No employee matches the selection (the active employees, narrowed "
                            "by the filter or the codes given): nobody was calculated."));
    else
      messages.push_back(trnf(lang,
                              "The {} employee selected was not calculated: a rule or an error "
                              "left it out (the run's log says which).",
                              "None of the {} employees selected was calculated: a rule or an "
                              "error left each one out (the run's log says which).",
                              n.selected, localCount(lang, n.selected)));
  }
  return messages;
}

}  // namespace srfs4::app

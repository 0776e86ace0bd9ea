// Who signs a run's report and workbook (see signatures.h).
#include "run/signatures.h"

#include "core/picture.h"
#include "core/text.h"
#include "history/review.h"
#include "history/run_record.h"
#include "i18n/lang.h"
#include "i18n/local_format.h"
#include "i18n/time_zone.h"

namespace srfs4 {

namespace {

// The day, in the zone the run's own clock reads, of a time the history
// stored in UTC; 0 when it is no time.
int32_t localDayOfUtc(const std::string& stamp, const TimeZone& zone) {
  std::optional<UtcSeconds> t = parseUtcStamp(stamp);
  return t ? localTimeOf(*t, zone).day : 0;
}

}  // namespace

std::vector<SignatureLine> signatureLines(const Run& r) {
  const Lang es = Lang::spanish();
  Run::Signatures s = r.signatures;
  if (!s.known) {
    s.preparedBy = clip(r.GLO.USUARIO);
    s.preparedOn = r.GLO.FECHA;
  }
  // TRANSLATORS: the roles of the signatures of a run's report and workbook.
  return {{tr(es, "Prepared by"), s.preparedBy, s.preparedBy.empty() ? 0 : s.preparedOn},
          {tr(es, "Reviewed by"), s.reviewedBy, s.reviewedBy.empty() ? 0 : s.reviewedOn},
          {tr(es, "Approved by"), s.approvedBy, s.approvedBy.empty() ? 0 : s.approvedOn}};
}

std::vector<LabelValue> signatureRows(const std::vector<SignatureLine>& lines) {
  const Lang es = Lang::spanish();
  std::vector<LabelValue> rows;
  for (const SignatureLine& l : lines) {
    rows.push_back({l.role, l.name});
    rows.push_back({"    " + tr(es, "Date"), l.day ? pictureDate(l.day, "d6.") : ""});
  }
  return rows;
}

Run::Signatures signaturesOf(Connection& db, const Run& r, const RunSettings& settings,
                             const std::string& recordedBy) {
  Run::Signatures s;
  s.known = true;
  if (settings.approves == 0) {
    s.preparedBy = recordedBy;
    s.preparedOn = r.GLO.FECHA;
    return s;
  }
  s.approvedBy = recordedBy;
  s.approvedOn = r.GLO.FECHA;
  Status st;
  std::optional<history::RunRecord> simulation = history::readRun(db, settings.approves, st);
  if (!st.ok() || !simulation) return s;
  std::vector<history::Review> reviews = history::reviewsOf(db, settings.approves, st);
  if (!st.ok()) reviews.clear();
  std::string ignored;
  const TimeZone zone = TimeZone::fromEnvironment(ignored);
  s.preparedBy = simulation->who.user;
  s.preparedOn = localDayOfUtc(simulation->started, zone);
  for (const history::Review& review : reviews) {
    if (review.action != history::ReviewAction::Submitted || review.who.user == s.preparedBy)
      continue;
    s.reviewedBy = review.who.user;
    s.reviewedOn = localDayOfUtc(review.at, zone);
    break;
  }
  return s;
}

}  // namespace srfs4

// The summary of changes and a run of the history as the page reads them.
#include "server/web_history.h"

#include <gtest/gtest.h>

namespace srfs4::app {
namespace {

// Feeds two calculated employees and one skipped employee through the builder, then looks for
// fragments of the resulting JSON.
TEST(WebHistory, SummaryAndRunInJson) {
  history::SummaryBuilder b;
  // Percent takes hundredths: 850 prints as 8.50 and 1020 as 10.20.
  b.calculated("E1", history::Percent{850}, history::Percent{1020});
  b.calculated("E<2", history::Percent{500}, history::Percent{475});
  b.skipped("H1", history::Omission::HiredAfterPeriod);
  b.updated();
  history::RunRecord run;
  run.id = 7;
  run.kind = history::RunKind::Simulation;
  run.conceptCode = "RT01";
  run.who = {"ana", "web"};
  run.summary = b.result();
  const std::string json = runRecordJson(run, Lang::spanish());
  // The mean before is (8.50 + 5.00) / 2 = 6.75; the median after is (10.20 + 4.75) / 2 = 7.475,
  // shown rounded up as 7.48.
  for (const char* part :
       {"\"id\":7", "\"kind\":\"simulation\"", "\"undoes\":null", "\"user\":\"ana\"",
        "\"ended\":null",
        "\"read\":3,\"calculated\":2,\"skipped\":1,\"updated\":1,\"up\":1,\"down\":1,\"same\":0",
        "{\"rule\":\"hired-after-period\",\"text\":\"ingresó después del "
        "período\",\"employees\":[\"H1\"]}",
        "\"rises\":[{\"employee\":\"E1\",\"before\":\"8.50\",\"after\":\"10.20\",\"points\":\"+1."
        "70\"}]",
        "\"falls\":[{\"employee\":\"E\\u003c2\"", "\"points\":\"-0.25\"", "\"meanBefore\":\"6.75\"",
        "\"medianAfter\":\"7.48\""})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  // With no employees there is nothing to average, so null is expected.
  EXPECT_NE(summaryJson(history::Summary{}, Lang::english()).find("\"meanBefore\":null"),
            std::string::npos);
}

}  // namespace
}  // namespace srfs4::app

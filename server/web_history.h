// The history as the page reads it: a run's summary of changes and a run of
// the history, in JSON (percentages as exact texts with two decimals).
#pragma once

#include <string>

#include "server/web_json.h"
#include "history/run_record.h"
#include "history/summary.h"
#include "i18n/lang.h"

namespace srfs4::app {

// {"read":..,"calculated":..,"skipped":..,"updated":..,"up":..,"down":..,
//  "same":..,"skippedBy":[{"rule":code,"text":..,"employees":[..]}],
//  "rises":[{"employee":..,"before":"8.50","after":"10.20","points":"+1.70"}],
//  "falls":[..],"meanBefore":"1.24"|null,"meanAfter":..,"medianBefore":..,
//  "medianAfter":..}
std::string summaryJson(const history::Summary& s, const Lang& lang);

// The run's concept, period, who started it and when: "concept", "from",
// "to", "user", "origin", "started".
void addRunSettings(JsonObject& o, const history::RunRecord& run);

// {"id":..,"kind":"run"|"simulation"|"undo","undoes":..,"concept":..,
//  "from":..,"to":..,"user":..,"origin":..,"started":..,"ended":..,
//  "outcome":..,"message":..,"summary":{..}}
std::string runRecordJson(const history::RunRecord& run, const Lang& lang);

}  // namespace srfs4::app

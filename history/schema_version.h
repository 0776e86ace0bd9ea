// The version of the program's own tables and their upgrade. The tables of
// srfs4 1.0.0 had no version (they count as version 1); from version 2 on
// SRFS4_SCHEMA holds it in one row, with the program that wrote it last.
// An older database is brought to this program's version in one
// transaction on first use (or by `srfs4 upgrade`); a newer one is refused
// and left as it is.
#pragma once

#include <span>
#include <string>

#include "history/schema_steps.h"
#include "host/connection.h"
#include "i18n/lang.h"

namespace srfs4::history {

// What an upgrade found and did.
struct SchemaUpgrade {
  int from = 0;  // the version found (0: none of the program's tables)
  int to = 0;    // the version afterwards (== from when nothing was done)
  bool upgraded() const { return from > 0 && to > from; }
};

// The version found in the database: 0 when it holds none of the program's
// tables (or only some of those of 1.0.0), 1 for the tables of 1.0.0, then
// the stored one. `program` gets the srfs4 that wrote it last ("" before
// version 2). On failure `st` says why and 0 is returned.
int storedSchemaVersion(Connection& db, std::string& program, Status& st);

// What a database without any of the program's tables gets.
enum class MissingTables {
  Create,  // the tables are made (init, a run, an undo, upgrade)
  Leave    // nothing is written (a command that only reads)
};

// Brings the program's tables to the version of the last of `steps`: the
// steps the database lacks, then the version row, in one transaction (or in
// the caller's open one). On any failure everything is rolled back and the
// database is as it was. A database whose tables are newer than `steps` is
// refused with one line and left alone. Two programs upgrading at once: one
// waits for the other and then finds nothing to do.
Status upgradeSchema(Connection& db, const Lang& lang, MissingTables missing, SchemaUpgrade& done,
                     std::span<const SchemaStep> steps = schemaSteps());

// The line that says an upgrade happened ("" when none did).
std::string upgradeNotice(const SchemaUpgrade& done, const Connection& db, const Lang& lang);

}  // namespace srfs4::history

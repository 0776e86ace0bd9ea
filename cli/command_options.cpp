// Option checks and the opening of the database that several commands share.
#include <cstdio>
#include <iostream>
#include <optional>

#include "cli/commands.h"
#include "core/daynum.h"
#include "core/text.h"
#include "history/schema_version.h"
#include "host/pg_connection.h"
#include "i18n/local_format.h"
#include "setup/proposed_period.h"

namespace srfs4::app {

namespace {

// A date written day first, as a reader in Colombia writes it (31/05/2026,
// 1-6-2025), as YYYY-MM-DD; "" when the text is no such date.
std::string dayFirstAsIso(const std::string& text) {
  int d = 0, m = 0, y = 0;
  char s1 = 0, s2 = 0;
  int used = 0;
  // %n stores how many characters were read and does not count in the result, so 5 means that both
  // separators and the three numbers were found. Comparing it with the size refuses trailing text:
  // "31/05/2026x" reads 10 of its 11 characters. The separators must be equal, and a year such as
  // 26 is refused, not completed.
  if (std::sscanf(text.c_str(), "%2d%c%2d%c%4d%n", &d, &s1, &m, &s2, &y, &used) != 5 ||
      used != static_cast<int>(text.size()) || s1 != s2 || (s1 != '/' && s1 != '-') ||
      y < 1000 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
    return {};
  char iso[16];
  // The ranges checked above keep this at 10 characters, within the 16 of the buffer: 1-6-2025
  // becomes 2025-06-01.
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", y, m, d);
  // The range checks let 31/02/2026 through, so the calendar check is left to parseIsoDate.
  return parseIsoDate(iso) ? iso : std::string();
}

// Sets `day` on success and `error` on refusal, never both.
bool readDateOption(const std::string& option, const std::string& text, int32_t& day,
                    std::string& error, const Lang& lang) {
  std::optional<int32_t> d = parseIsoDate(text);
  // Besides what parseIsoDate refuses, a text that is not empty must have exactly 10 characters,
  // so 2026-5-31, with 9, is refused. Empty passes this length test because it means that the
  // option was not given.
  if (!d || (text.size() != 10 && !text.empty())) {
    // A day-first date is still refused, but the message shows how to write it: for --from
    // 1-6-2025 it ends in "write --from 2025-06-01".
    const std::string iso = dayFirstAsIso(text);
    error = iso.empty() ? trf(lang, "{} '{}' is not a date YYYY-MM-DD", option, text)
                        : trf(lang, "{} '{}' is not a date YYYY-MM-DD: write {} {}", option, text,
                              option, iso);
    return false;
  }
  day = *d;
  return true;
}

}  // namespace

// CLI11 fills these strings while parsing, so they must outlive the parse. The dates and the year
// stay text here; readPeriodOptions checks them afterwards.
void addPeriodOptions(CLI::App& cmd, std::string& db, std::string& conceptCode, std::string& from,
                      std::string& to, std::string& year, const Lang& lang) {
  cmd.add_option("--db", db, tr(lang, "database: SQLite file or PostgreSQL connection string"))
      ->required();
  cmd.add_option("--concept", conceptCode, tr(lang, "policy concept code (table CPT)"))->required();
  // --from and --to are not marked required, so that a run without them reaches
  // refuseMissingPeriod and gets a proposal instead of a parse error.
  cmd.add_option("--from", from, tr(lang, "first day of the period, YYYY-MM-DD"));
  cmd.add_option("--to", to, tr(lang, "last day of the period, YYYY-MM-DD"));
  cmd.add_option("--year", year, tr(lang, "year of the UVT (default: the year of --to)"));
}

// Stops at the first unusable option, so `first` may already be set when --to or --year is
// refused; use the two days only after true.
bool readPeriodOptions(const std::string& from, const std::string& to, const std::string& year,
                       int32_t& first, int32_t& last, std::string& error, const Lang& lang) {
  if (!readDateOption("--from", from, first, error, lang) ||
      !readDateOption("--to", to, last, error, lang))
    return false;
  if (!year.empty() && !isFourDigitYear(year)) {
    error = trf(lang, "--year '{}' is not a four-digit year", year);
    return false;
  }
  return true;
}

int refuseNotUtf8Code(const char* option, const std::string& text, const Connection& db,
                      const Lang& lang) {
  // validUtf8 gives back valid text unchanged, so a difference means that some bytes were not
  // UTF-8. kExitOk tells the caller to go on.
  if (db.backend() != "postgresql" || validUtf8(text) == text) return kExitOk;
  return fail(trf(lang,
                  "{} '{}' is not UTF-8 text, so no code of the database matches it (PostgreSQL "
                  "holds UTF-8 text only): type it again in a terminal set to UTF-8",
                  option, validUtf8(text)));
}

int refuseNotUtf8Text(const char* option, const std::string& text, const Connection& db,
                      const Lang& lang) {
  if (db.backend() != "postgresql" || validUtf8(text) == text) return kExitOk;
  return fail(trf(lang,
                  "{} '{}' is not UTF-8 text, which PostgreSQL does not hold: type it again in a "
                  "terminal set to UTF-8",
                  option, validUtf8(text)));
}

int refuseMissingPeriod(const std::string& from, const std::string& to, Connection& db,
                        const Lang& lang) {
  // Giving just one of the two dates is refused as well; the message then names the other.
  if (!from.empty() && !to.empty()) return kExitOk;
  const std::string missing = from.empty() && to.empty() ? "--from, --to" : from.empty() ? "--from" : "--to";
  std::string latest;
  Status st = latestPayrollDate(db, latest);
  const ProposedPeriod year = periodOfLatest(latest, 12), half = periodOfLatest(latest, 6);
  // A failed query and an ACU without a usable latest date end in the same message, with a fixed
  // example in place of a proposal.
  if (!st.ok() || year.from.empty())
    return fail(trf(lang,
                    "no period ({} not given) and no payroll rows in ACU to propose one: add "
                    "the 12 months before the June or December recalculation, e.g. --from "
                    "2025-06-01 --to 2026-05-31",
                    missing));
  // The options are proposed in the form readDateOption accepts; only the latest payroll date,
  // which is there to be read, is written in the local form.
  return fail(trf(lang,
                  "no period ({} not given): add --from {} --to {} (the 12 months up to {}, the "
                  "latest payroll date in ACU; for 6 months --from {} --to {})",
                  missing, year.from, year.to, localDateOfIso(lang, latest), half.from, half.to));
}

void warnIfSuperuser(const Connection& db, const Lang& lang) {
  if (!db.superuser()) return;
  std::cerr << "srfs4: "
            << trf(lang,
                   "warning: {} is a superuser; a filter could call functions that act outside "
                   "the read-only selection (dblink_exec, pg_terminate_backend): connect as a "
                   "role that may only read and write srfs4's tables (README, Security)",
                   db.describeIn(lang))
            << "\n";
}

// hidePasswords serves as the test: when it leaves the text unchanged, it found no password to
// hide.
void warnIfPasswordGiven(const std::string& db, const Lang& lang) {
  if (hidePasswords(db) == db) return;
  std::cerr << "srfs4: "
            << tr(lang,
                  "warning: --db holds a password, which other users of this machine may see; "
                  "give it in PGPASSWORD, ~/.pgpass or a service file instead (README, Security)")
            << "\n";
}

// The host tables are checked before the upgrade, so a database that lacks them is refused before
// upgradeSchema is called on it. On a null return the error is already printed, and the caller
// must not print another.
std::unique_ptr<Connection> openHostDatabase(const std::string& db, const Lang& lang) {
  Status st;
  std::unique_ptr<Connection> conn = openDatabase(db, false, st, lang);
  if (!conn) {
    fail(trf(lang, "cannot open the database {}: {}", db, st.text));
    return nullptr;
  }
  st = checkSchema(*conn, lang);
  if (!st.ok()) {
    fail(st.text);
    return nullptr;
  }
  // Comes after both checks, so a database that cannot be used yields its error line without this
  // warning.
  warnIfPasswordGiven(db, lang);
  if (!upgradeOnFirstUse(*conn, history::MissingTables::Leave, std::cerr, lang)) return nullptr;
  return conn;
}

bool upgradeOnFirstUse(Connection& db, history::MissingTables missing, std::ostream& notice,
                       const Lang& lang) {
  history::SchemaUpgrade done;
  Status st = history::upgradeSchema(db, lang, missing, done);
  if (!st.ok()) {
    fail(st.text);
    return false;
  }
  // A run that upgraded nothing writes nothing, and still returns true.
  if (done.upgraded()) notice << "srfs4: " << history::upgradeNotice(done, db, lang) << std::endl;
  return true;
}

}  // namespace srfs4::app

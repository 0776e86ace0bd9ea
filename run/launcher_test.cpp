// The run launcher over the sample company: what it counts, the files it
// finds, the settings it refuses, a run ended at a stop message, a run that
// stops part-way, and the one line its outcome gives for each failure.
#include "run/launcher.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

#include "company/sample_company.h"
#include "core/daynum.h"
#include "core/text.h"
#include "tests/failing_connection.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

namespace fs = std::filesystem;
using testing::FailingConnection;
using testing::Fixture;
using testing::ScriptedUi;

// Launches runs over a company database and compares the returned RunOutcome with what the hooks
// saw, the files on disk and the rows stored. Most launch tests let sampleSettings store the
// sample company and create the output folder, then change one setting, table or connection before
// calling launchRun. That order matters, since a launch is refused when its output folder does not
// exist. The RunOutcomeFailure tests launch nothing: they fill a RunOutcome by hand and compare
// the text of failure(), which fixes both its wording and which failure is told first.
RunSettings sampleSettings(Fixture& fx, const std::string& out) {
  Status st = buildSampleCompany(fx.db(), samplePeriod().from, samplePeriod().to);
  EXPECT_TRUE(st.ok()) << st.text;
  fs::create_directories(out);
  RunSettings s;
  s.conceptCode = kSampleConcept;
  s.from = samplePeriod().from;
  s.to = samplePeriod().to;
  s.user = "tester";
  s.outDir = out;
  s.web = true;
  return s;
}

// Counts a last line without a line end too, so "a\nb" and "a\nb\n" both give 2. A file that
// cannot be opened gives 0, which fails the caller's comparison instead of throwing.
long lineCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  long n = 0;
  for (std::string l; std::getline(in, l);) ++n;
  return n;
}

TEST(RunLauncher, WebRunCountsEveryEmployeeAndFindsItsExport) {
  Fixture fx;
  const RunSettings s = sampleSettings(fx, fx.dir() + "/out");
  std::string conceptSeen;
  // Starts at a value no count can take, so a hook that is never called cannot pass for one that
  // saw a real figure.
  long calculatedSeen = -1;
  RunHooks hooks;
  // Run must be qualified inside a TEST body: the body belongs to a class derived from gtest's
  // Test, whose own private member Run would be found first.
  hooks.beforeRun = [&](srfs4::Run& r) { conceptSeen = clip(r.CPT.Concepto); };
  hooks.afterRun = [&](srfs4::Run& r) { calculatedSeen = r.wb.employeeCounter; };
  const RunOutcome out = launchRun(fx.db(), s, nullptr, hooks);

  EXPECT_TRUE(out.ok()) << out.failure();
  EXPECT_EQ(conceptSeen, kSampleConcept) << "the settings are applied before the run";
  EXPECT_EQ(calculatedSeen, out.calculated);
  EXPECT_GT(out.calculated, 0);
  EXPECT_GT(out.skipped, 0) << "the sample company has employees that the skip rules pass by";
  // In this run each selected row ends either calculated or skipped, so a row lost between the two
  // counts shows here.
  EXPECT_EQ(out.selected, out.calculated + out.skipped);
  // Fatal, because the next lines index the vector and would read past its end if a file were
  // absent.
  ASSERT_EQ(out.files.size(), 2u);
  EXPECT_EQ(out.files[0].kind, "export");
  EXPECT_EQ(out.files[1].kind, "workbook");
  EXPECT_EQ(lineCount(out.file("export")), out.calculated + 1) << "a header and one line each";
  EXPECT_EQ(out.file("report"), "") << "a web run prints no report";
}

// A web run asked for its report gets it drawn after the run, beside the
// export file, its results announced before it; a report that cannot be
// written is the outcome's failure, though the results came before it.
TEST(RunLauncher, WebRunReportDrawnAfterTheRun) {
  Fixture fx;
  RunSettings s = sampleSettings(fx, fx.dir() + "/out");
  s.reportAfterRun = true;
  RunProgress watch;
  // The progress object and the variables the hooks capture by reference are all declared before
  // the launch, as both are used while it runs.
  RunHooks hooks;
  hooks.watch = &watch;
  std::vector<RunOutcome> announced;
  RunProgress::Phase phaseAnnounced = RunProgress::Phase::Starting;
  hooks.resultsReady = [&](const RunOutcome& sofar) {
    // Keeps a copy of the interim outcome, so the checks below see it as it stood at the
    // announcement and not with the report that follows.
    announced.push_back(sofar);
    phaseAnnounced = watch.read().phase;
  };
  const RunOutcome out = launchRun(fx.db(), s, nullptr, hooks);
  EXPECT_TRUE(out.ok()) << out.failure();
  // Must stop the test when the hook was not called: phaseAnnounced would still be Starting and
  // pass the next check, and announced[0] would not exist.
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_NE(phaseAnnounced, RunProgress::Phase::Report) << "announced before the report";
  EXPECT_TRUE(announced[0].ok());
  EXPECT_EQ(announced[0].calculated, out.calculated);
  EXPECT_EQ(announced[0].file("export"), out.file("export"));
  EXPECT_EQ(announced[0].file("workbook"), out.file("workbook"));
  EXPECT_EQ(announced[0].file("report"), "") << "not drawn yet";
  std::vector<std::string> kinds;
  for (const RunFile& f : out.files) kinds.push_back(f.kind);
  // Comparing the whole list checks the kinds, their number and their order at once; the report
  // comes last because it is drawn after the other two.
  EXPECT_EQ(kinds, (std::vector<std::string>{"export", "workbook", "report"}));
  const std::string report = out.file("report");
  EXPECT_EQ(report, fx.dir() + "/out/SRFS4tester.pdf");
  std::ifstream in(report, std::ios::binary);
  // Filled with spaces, so a file that is absent or shorter than five bytes leaves a text that
  // cannot equal the PDF signature.
  std::string magic(5, ' ');
  in.read(magic.data(), 5);
  EXPECT_EQ(magic, "%PDF-");

  // The report's name taken by a folder: the PDF cannot be renamed into place.
  Fixture again;
  RunSettings t = sampleSettings(again, again.dir() + "/out");
  t.reportAfterRun = true;
  // The inner folder keeps the report's name occupied by a folder that is not empty, which neither
  // a rename over it nor a simple remove can clear.
  fs::create_directories(again.dir() + "/out/SRFS4tester.pdf/inside");
  int announcedThen = 0;
  RunHooks counted;
  counted.resultsReady = [&](const RunOutcome&) { ++announcedThen; };
  const RunOutcome failed = launchRun(again.db(), t, nullptr, counted);
  // The results are still announced once: nothing had failed up to that point, and the report's
  // failure comes only afterwards.
  EXPECT_EQ(announcedThen, 1);
  EXPECT_FALSE(failed.ok());
  // Looks only for the part that names the file, since the reason that follows it is not fixed
  // here.
  EXPECT_NE(failed.failure().find("the report " + again.dir() + "/out/SRFS4tester.pdf"),
            std::string::npos)
      << failed.failure();
  EXPECT_EQ(failed.file("report"), "");
  EXPECT_NE(failed.file("export"), "") << "the export file stays";
}

// A watched run says how far it got without the database: every employee
// begun, its last phase, and its export file once complete; an export file
// that could not be written is never offered.
TEST(RunLauncher, AWatchedRunSaysHowFarItGot) {
  Fixture fx;
  RunSettings s = sampleSettings(fx, fx.dir() + "/out");
  s.reportAfterRun = true;
  RunProgress watch;
  RunHooks hooks;
  hooks.watch = &watch;
  long seenBeforeRun = -1;
  // Reads the counter after the settings are applied but before the procedure starts, when no
  // employee may have been counted yet.
  hooks.beforeRun = [&](srfs4::Run&) { seenBeforeRun = watch.read().employees; };
  const RunOutcome out = launchRun(fx.db(), s, nullptr, hooks);
  ASSERT_TRUE(out.ok()) << out.failure();
  const RunProgress::Snapshot seen = watch.read();
  EXPECT_EQ(seenBeforeRun, 0);
  // The counter follows employees begun, those passed by a skip rule included, so it ends at
  // selected and not at calculated.
  EXPECT_EQ(seen.employees, out.selected);
  EXPECT_EQ(seen.phase, RunProgress::Phase::Report) << "the last of an unrecorded run";
  EXPECT_EQ(seen.exportPath, out.file("export"));
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The rest of the line varies with the employee.
  EXPECT_EQ(seen.line.rfind(" Procesando el Empleado ", 0), 0u) << seen.line;

  // The export file's name taken by a folder: the file cannot be put in place.
  Fixture again;
  RunSettings t = sampleSettings(again, again.dir() + "/out");
  fs::create_directories(again.dir() + "/out/SRFS4tester.txt/inside");
  RunProgress other;
  RunHooks watched;
  watched.watch = &other;
  const RunOutcome failed = launchRun(again.db(), t, nullptr, watched);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(other.read().exportPath, "");
  // The export file's failure does not cut the pass short: the counter still reaches the last
  // selected employee.
  EXPECT_EQ(other.read().employees, failed.selected);
}

TEST(RunLauncher, InteractiveRunsListTheFilesOfTheirDestination) {
  // The kinds are those the outcome lists for each answer, in the order written. "MetaFile" gives
  // neither export nor workbook, but a report, five pages and an index, seven entries in all. The
  // number of pages follows from the size of the sample company, so changing its employees can
  // change this row.
  struct Case {
    const char* destination;
    std::vector<std::string> kinds;  // in order
  } cases[] = {
      {"Archivo", {"export", "workbook", "report"}},
      // Four pages of details (the totals under the last) and the summary page.
      {"MetaFile", {"report", "page", "page", "page", "page", "page", "index"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    // A new fixture for each destination, so that files and stored results of one case cannot be
    // counted in the next.
    Fixture fx;
    RunSettings s = sampleSettings(fx, fx.dir() + "/out");
    // Undoes the web setting of sampleSettings, so that the destination comes from the scripted
    // answers.
    s.web = false;
    ScriptedUi ui;
    ui.destination = c.destination;
    const RunOutcome out = launchRun(fx.db(), s, &ui);
    EXPECT_TRUE(out.ok()) << out.failure();
    std::vector<std::string> kinds;
    for (const RunFile& f : out.files) {
      kinds.push_back(f.kind);
      // Being listed is not enough: each path must also lead to a file that is there when the
      // launch has returned.
      EXPECT_TRUE(fs::is_regular_file(f.path)) << f.path;
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST(RunLauncher, SettingsThatCannotBeUsedRunNothing) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas of the table may not capture anything; what they
    // need comes in as a parameter.
    void (*change)(RunSettings&);
    const char* says;
  } cases[] = {
      {"unknown concept", [](RunSettings& s) { s.conceptCode = "ZZZZ"; }, "unknown policy concept"},
      {"filter and codes",
       [](RunSettings& s) {
         // Either of these two selects employees on its own; only giving both is refused.
         s.filter = "EMP.EMPLEADO = 'E0001'";
         s.employees = {"E0002"};
       },
       "either an employee filter or employee codes"},
      {"missing folder", [](RunSettings& s) { s.outDir = "/nonexistent/folder"; }, "output folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx;
    RunSettings s = sampleSettings(fx, fx.dir() + "/out");
    c.change(s);
    // Taken after the company is built, so the later comparison measures the launch alone,
    // whatever the log already held.
    const std::size_t linesBefore = fx.logLines().size();
    bool ran = false;
    RunHooks hooks;
    hooks.beforeRun = [&](srfs4::Run&) { ran = true; };
    const RunOutcome out = launchRun(fx.db(), s, nullptr, hooks);
    // The refusal has to land in setup, which is the field that says nothing ran; the hook, the
    // log and the file list below confirm it from outside.
    EXPECT_FALSE(out.setup.ok());
    EXPECT_NE(out.failure().find(c.says), std::string::npos) << out.failure();
    EXPECT_FALSE(ran);
    EXPECT_EQ(fx.logLines().size(), linesBefore) << "nothing ran";
    EXPECT_TRUE(out.files.empty());
  }
}

TEST(RunLauncher, EmployeeCodesSelectOnlyThem) {
  Fixture fx;
  RunSettings s = sampleSettings(fx, fx.dir() + "/out");
  // E0001 is given twice on purpose: three codes name two employees, and selected must be 2, so a
  // repeated code does not process anybody twice.
  s.employees = {"E0001", "E0002", "E0001"};
  const RunOutcome out = launchRun(fx.db(), s);
  EXPECT_TRUE(out.ok()) << out.failure();
  EXPECT_EQ(out.selected, 2);
}

// The user ends the run at the stop message of a refused log line: the
// outcome says so with the message, and the employees finished before it are
// committed (another connection sees them), not left in an open transaction.
TEST(RunLauncher, EndedAtAStopMessageKeepsTheEmployeesFinishedBefore) {
  Fixture fx;
  RunSettings s = sampleSettings(fx, fx.dir() + "/out");
  s.web = false;
  // Marks every employee with a value the run replaces when it stores a result, so the rows that
  // no longer hold -1 are the ones stored.
  fx.sql("UPDATE EMP SET PORC_RET = -1");
  // Lets two of these log lines in and refuses the third: when it arrives the count is already 2.
  // The run therefore meets its stop message with some employees finished and others still to
  // come.
  fx.sql(
      "CREATE TRIGGER fault BEFORE INSERT ON RRU WHEN NEW.LINEA LIKE 'DEVENGADOS AL FINAL %' "
      "AND (SELECT COUNT(*) FROM RRU WHERE LINEA LIKE 'DEVENGADOS AL FINAL %') >= 2 "
      "BEGIN SELECT RAISE(ABORT, 'falla inyectada'); END");
  ScriptedUi ui;
  // A single answer, no, given at the first stop message: the run ends there.
  ui.stopAnswers = {false};
  const RunOutcome out = launchRun(fx.db(), s, &ui);
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(out.stopMessage.rfind("falla inyectada RRU ", 0), 0u) << out.stopMessage;
  EXPECT_NE(out.failure().find("ended at a stop message"), std::string::npos) << out.failure();
  // A second connection sees only what has been committed. Asking the run's own connection would
  // also count changes still in an open transaction.
  std::unique_ptr<Connection> other = fx.connect();
  Status st;
  auto cur = other->select("SELECT COUNT(*) FROM EMP WHERE PORC_RET <> -1", {}, st);
  ASSERT_TRUE(cur && cur->next(st)) << st.text;
  // The third line is refused, so two employees at most can be stored; zero would mean that those
  // finished before the stop were lost.
  EXPECT_GE(cur->real(0), 1) << "the employees before the stop are stored";
  EXPECT_LE(cur->real(0), 2);
}

// A connection that breaks in the middle of the run: the exception is the
// outcome's, not the caller's.
TEST(RunLauncher, ARunThatStopsPartWayIsTheOutcomesFailure) {
  Fixture fx;
  const RunSettings s = sampleSettings(fx, fx.dir() + "/out");
  FailingConnection db(fx.db());
  int lines = 0;
  // The function is asked about each statement before it runs: throwing stands for a connection
  // that breaks, and returning true, as a later test does, for a statement the database refuses.
  db.failExecute = [&](const std::string& sql, const std::vector<Param>&) {
    if (upper(sql).find("INTO RRU ") != std::string::npos && ++lines == 30)
      throw std::runtime_error("the connection went away");
    return false;
  };
  // Declared outside the macro, since a variable declared in its statement would be gone before
  // the checks that follow.
  RunOutcome out;
  EXPECT_NO_THROW(out = launchRun(db, s));
  EXPECT_EQ(out.stopped, "the connection went away");
  EXPECT_EQ(out.failure(), "the connection went away");
}

// A run whose results are not all stored leaves its files under names that
// say so, never under those of a complete run; the history keeps that name.
TEST(RunLauncher, TheFilesOfARunThatDidNotStoreEverythingAreNamedForIt) {
  Fixture fx;
  RunSettings s = sampleSettings(fx, fx.dir() + "/out");
  // Recording is needed for the last part of the test, which reads the file name and the outcome
  // back from the history.
  s.record = true;
  s.dbName = fx.dbPath();
  s.origin = "test";
  FailingConnection db(fx.db());
  db.failExecute = [&](const std::string& sql, const std::vector<Param>& params) {
    // Refuses one write only, the employee update whose third parameter is E0002. The size is
    // tested before params[2] is read, so statements with fewer parameters are not indexed past
    // their end.
    return upper(sql).rfind("UPDATE EMP", 0) == 0 && params.size() == 3 &&
           params[2].text == "E0002";
  };
  const RunOutcome out = launchRun(db, s);
  EXPECT_EQ(out.failedResults, 1) << out.failure();
  // Fatal, because over an empty list the loop below would check nothing and still pass.
  ASSERT_FALSE(out.files.empty());
  for (const RunFile& f : out.files) {
    EXPECT_EQ(fs::path(f.path).filename().string().rfind("INCOMPLETO-", 0), 0u) << f.path;
    EXPECT_TRUE(fs::exists(f.path)) << f.path;
  }
  EXPECT_FALSE(fs::exists(fx.dir() + "/out/SRFS4tester.txt")) << "no complete run's name";
  // These queries name no run, so they have to be made while the history holds only this one; the
  // second launch is recorded as well.
  EXPECT_EQ(fx.scalar("SELECT EXPORT_FILE FROM SRFS4_RUN"), out.file("export"));
  EXPECT_EQ(fx.scalar("SELECT OUTCOME FROM SRFS4_RUN"), "failed");

  // A run that stores everything writes under the usual names again.
  const RunOutcome again = launchRun(fx.db(), s);
  // Launched on the fixture's own connection, past the wrapper that refuses E0002, into the folder
  // that already holds the incomplete files.
  EXPECT_EQ(again.failure(), "");
  EXPECT_EQ(again.file("export"), fx.dir() + "/out/SRFS4tester.txt");
}

TEST(RunOutcomeFailure, SaysTheGravestFailureInOneLine) {
  // The text and the table of these two reappear in the expected lines as "falla in RRU" and
  // "bloqueado in EMP", which shows which of them a message quotes.
  const Status refused = Status::error("falla", 1, "RRU");
  const Status emp = Status::error("bloqueado", 5, "EMP");
  struct Case {
    const char* name;
    // The statuses are handed in because lambdas that become function pointers cannot capture
    // them.
    void (*make)(RunOutcome&, const Status&, const Status&);
    const char* line;
  } cases[] = {
      {"nothing failed", [](RunOutcome&, const Status&, const Status&) {}, ""},
      {"only log lines",
       [](RunOutcome& o, const Status& log, const Status&) {
         // Lost log lines alone still count as a failure, but the line opens by saying that the
         // results are stored.
         o.failedLogLines = 2;
         o.firstFailedLogLine = log;
       },
       "results stored; 2 log lines could not be written (the first: falla in RRU): the run's log "
       "is incomplete"},
      {"one log line",
       [](RunOutcome& o, const Status& log, const Status&) {
         // The same failure with a count of 1, for the singular "log line".
         o.failedLogLines = 1;
         o.firstFailedLogLine = log;
       },
       "results stored; 1 log line could not be written (the first: falla in RRU): the run's log "
       "is incomplete"},
      {"results and log lines",
       [](RunOutcome& o, const Status& log, const Status& res) {
         // When both kinds fail, the results come first with their cause; the log lines are only
         // counted at the end, and "falla" is not quoted.
         o.failedLogLines = 3;
         o.firstFailedLogLine = log;
         o.failedResults = 1;
         o.firstFailedResult = res;
       },
       "1 write to the database failed (the first: bloqueado in EMP); the run's results are not "
       "all stored, and 3 log lines could not be written"},
      {"a lost transaction before the writes",
       [](RunOutcome& o, const Status&, const Status& res) {
         // The lost transaction hides the failed write: neither the count nor "bloqueado" appears.
         // Without a lostCause, its own text goes into the parentheses.
         o.lostTransaction = "disco lleno";
         o.failedResults = 1;
         o.firstFailedResult = res;
       },
       "the run's last employees could not be saved (disco lleno); the employees saved before "
       "stay saved, run it again"},
      {"a lost transaction the database explained",
       [](RunOutcome& o, const Status&, const Status&) {
         // Once lostCause is known, its text "locked" replaces the longer lostTransaction text in
         // the parentheses, so the sentence is not said twice.
         o.lostTransaction = "the run's changes could not be saved: locked";
         o.lostCause = Status::error("locked", 5);
       },
       "the run's last employees could not be saved (locked); the employees saved before stay "
       "saved, run it again"},
      {"an employee's history the database refused",
       [](RunOutcome& o, const Status&, const Status&) {
         o.lostTransaction = "the history of employee E1 could not be stored (locked); ...";
         o.lostCause = Status::error("locked", 5);
         // Naming the employee changes the parentheses: they tell whose history failed and then
         // quote the cause, again in place of lostTransaction.
         o.lostEmployee = "E1";
       },
       "the run's last employees could not be saved (the history of employee E1 could not be "
       "stored: locked); the employees saved before stay saved, run it again"},
      {"a damaged database",
       [](RunOutcome& o, const Status&, const Status&) {
         o.lostTransaction = "the run's changes could not be saved: malformed";
         o.lostCause = Status::error("database disk image is malformed", 11);
         // The kind, not the error code or text, chooses the advice: a damaged file asks for the
         // backup copy before running again.
         o.lostKind = RunOutcome::Lost::Damaged;
       },
       "the run's last employees could not be saved: the database file is damaged (database disk "
       "image is malformed); the employees saved before stay saved; put the database's latest "
       "backup copy in its place before running again"},
      {"a full disk",
       [](RunOutcome& o, const Status&, const Status&) {
         o.lostTransaction = "the run's changes could not be saved: full";
         o.lostCause = Status::error("database or disk is full", 13);
         o.lostKind = RunOutcome::Lost::DiskFull;
       },
       "the run's last employees could not be saved: the disk is full (database or disk is full); "
       "the employees saved before stay saved; make room on the disk, then run it again"},
      {"a file not written whole",
       [](RunOutcome& o, const Status&, const Status&) {
         o.calculated = 3;
         // outputFailure is told before fileFailures, whose line does not appear. The 3 of
         // calculated goes into the message to say what is stored despite the file.
         o.outputFailure = "the report /x/r.pdf could not be written whole: disk full";
         o.fileFailures.push_back("the export file /x/y.txt could not be written");
       },
       "the report /x/r.pdf could not be written whole: disk full; the results of the 3 employees "
       "calculated are stored in the database; make room or choose another output folder and run "
       "it again"},
      {"a simulation's file not written whole",
       [](RunOutcome& o, const Status&, const Status&) {
         // Same failure as above, but a simulation must not claim stored results, so the count of
         // 3 gives way to "the simulation stored nothing".
         o.simulation = true;
         o.calculated = 3;
         o.outputFailure = "the report /x/r.pdf could not be written whole: disk full";
       },
       "the report /x/r.pdf could not be written whole: disk full; the simulation stored nothing; "
       "make room or choose another output folder and run it again"},
      {"a simulation's log lines",
       [](RunOutcome& o, const Status& log, const Status&) {
         o.simulation = true;
         o.failedLogLines = 2;
         o.firstFailedLogLine = log;
       },
       "the simulation stored nothing; 2 log lines could not be written (the first: falla in "
       "RRU): its log is incomplete"},
      {"a file",
       [](RunOutcome& o, const Status&, const Status&) {
         // With no logHint given, the line sends the reader to the command "srfs4 log".
         o.fileFailures.push_back("the export file /x/y.txt could not be written");
       },
       "the export file /x/y.txt could not be written; see srfs4 log"},
      {"the set-up stopped the pass",
       [](RunOutcome& o, const Status&, const Status&) {
         o.setupStop = SetupStop::NoTaxClass;
         o.setupStopValue = "2020";
       },
       "nobody was calculated: the run stopped before its first employee (the withholding table "
       "TIM has no rows of the policy's class '2020' (PRF.CLASE_TIMP)); put that right and run it "
       "again"},
      {"the settings before everything",
       [](RunOutcome& o, const Status&, const Status&) {
         // Both fields are set to show the precedence: a setup failure is told and the text in
         // stopped is ignored.
         o.setup = Status::error("unknown policy concept 'X' (not in table CPT)");
         o.stopped = "never";
       },
       "unknown policy concept 'X' (not in table CPT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutcome o;
    c.make(o, refused, emp);
    EXPECT_EQ(o.failure(), c.line);
    // ok() has to agree with the text: true only in the case whose expected line is empty.
    EXPECT_EQ(o.ok(), std::string(c.line).empty());
  }
}

// What the procedure told of the run (its period, the UVT of its year, a
// selection through which nobody was calculated) comes as figures of the
// outcome, and the reason a run stopped before its first employee as a
// message of the catalog, never as the log's text.
TEST(RunLauncher, WhatTheProcedureToldIsFiguresOfTheOutcome) {
  struct Case {
    const char* id;
    void (*change)(RunSettings&);
    SetupStop stop;
    std::string stopValue;
    bool periodMissing, uvtMissing, nobodyCalculated;
    long selected;
  } cases[] = {
      {"calculated as asked", [](RunSettings&) {}, SetupStop::None, "", false, false, false, 1},
      {"no first day", [](RunSettings& s) { s.from = 0; }, SetupStop::NoPeriod, "", true, false,
       false, 0},
      {"no UVT for the year", [](RunSettings& s) { s.year = "1990"; }, SetupStop::NoUvt, "1990",
       false, true, false, 0},
      {"neither",
       [](RunSettings& s) {
         // Both faults at once: the notices report each of them, while setupStop holds a single
         // reason, and that is the UVT with its year.
         s.to = 0;
         s.year = "1990";
       },
       SetupStop::NoUvt, "1990", true, true, false, 0},
      {"an empty selection", [](RunSettings& s) { s.employees = {"NADIE"}; }, SetupStop::None, "",
       false, false, true, 0},
      {"everybody left out by a rule", [](RunSettings& s) { s.employees = {"E2"}; },
       SetupStop::None, "", false, false, true, 1},
      {"a refused filter",
       [](RunSettings& s) {
         // The codes are cleared first, because a filter together with codes would already be
         // refused as a setting. Placed between parentheses this text would read (0) OR (1), true
         // for every row; the run must end as SelectionRefused instead.
         s.employees.clear();
         s.filter = "0) OR (1";
       },
       SetupStop::SelectionRefused, "", false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx;
    fx.basicPolicy();
    Fixture::Employee e;
    e.code = "E1";
    fx.employee(e);
    // The same object is reused for the second employee, so E2 differs from E1 only in its code
    // and hiring date.
    e.code = "E2";
    e.hired = "2026-07-01";  // after the period: the rule passes it by
    fx.employee(e);
    // Only E1 gets ACU rows, dated inside the period from January to June, so the first case has
    // somebody to calculate.
    for (const char* day : {"2026-01-15", "2026-02-15", "2026-03-15"})
      fx.acu("E1", "001", day, 9000000);
    const std::string out = fx.dir() + "/out";
    fs::create_directories(out);
    RunSettings s;
    s.conceptCode = "RT01";
    s.from = *parseIsoDate("2026-01-01");
    s.to = *parseIsoDate("2026-06-30");
    s.user = "tester";
    s.outDir = out;
    s.web = true;
    s.employees = {"E1"};
    // Applied last, so that a case can override any of the defaults above, the selection of E1
    // included.
    c.change(s);
    const RunOutcome o = launchRun(fx.db(), s);
    EXPECT_EQ(o.setupStop, c.stop);
    // The text comes from the database, so only its presence is checked; the other reasons have a
    // value known beforehand.
    if (c.stop == SetupStop::SelectionRefused) {
      EXPECT_NE(o.setupStopValue, "") << "the database's own error";
    } else {
      EXPECT_EQ(o.setupStopValue, c.stopValue);
    }
    EXPECT_EQ(o.notices.periodMissing, c.periodMissing);
    EXPECT_EQ(o.notices.uvtMissing, c.uvtMissing);
    EXPECT_EQ(o.notices.nobodyCalculated, c.nobodyCalculated);
    EXPECT_EQ(o.notices.selected, c.selected);
    // Only a set-up stop is a failure here. An empty selection and an employee left out by a rule
    // both set nobodyCalculated, and the outcome stays ok.
    EXPECT_EQ(o.ok(), c.stop == SetupStop::None) << o.failure();
    if (c.stop != SetupStop::None) {
      EXPECT_NE(o.failure().find("(" + o.setupStopText() + ")"), std::string::npos) << o.failure();
    }
    // The procedure's own log phrases must not leak into the message, whichever case ran.
    for (const char* logText : {"MAL DEFINIDAS", "ValorUVT", "Calculos no realizados"})
      EXPECT_EQ(o.failure().find(logText), std::string::npos) << o.failure();
  }
}

// The first of the log lines (líneas) and of the writes (escrituras) is
// said in their gender.
TEST(RunOutcomeFailure, SpeaksTheLanguageOfTheSettings) {
  RunOutcome o;
  o.lang = Lang::spanish();
  // Two lines, for the plural; "línea" is feminine, hence "la primera" in the expected text.
  o.failedLogLines = 2;
  o.firstFailedLogLine = Status::error("falla", 1, "RRU");
  EXPECT_EQ(o.failure(),
            "resultados guardados; no se pudieron escribir 2 líneas del log (la "
            "primera: falla en RRU): el log del cálculo está incompleto");
  // A separate outcome, because failed writes and log lines set on the same one would be joined
  // into a single sentence.
  RunOutcome writes;
  writes.lang = Lang::spanish();
  writes.failedResults = 1;
  writes.firstFailedResult = Status::error("bloqueado", 5, "EMP");
  EXPECT_EQ(writes.failure(),
            "falló 1 escritura en la base de datos (la primera: bloqueado en EMP); no todos los "
            "resultados del cálculo quedaron guardados");
}

}  // namespace
}  // namespace srfs4

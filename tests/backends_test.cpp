// The same runs on SQLite and on PostgreSQL: the sample company gives the
// same export file, percentages, employee variables and log on both; a run
// reads each employee's accumulations in one query and the parameters once;
// two runs at once over different employees do not mix; a connection that
// drops in the middle of a run ends it cleanly; and the command line says
// in one line, without the password, why a server cannot be used.
//
// The PostgreSQL cases need a server (SRFS4_TEST_POSTGRES, see
// tests/fixture.h); scripts/test.sh starts one and requires them to run.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include "company/sample_company.h"
#include "core/daynum.h"
#include "core/text.h"
#include "host/connection.h"
#include "host/employee_prefetch.h"
#include "tests/fixture.h"
#include "tests/program.h"

namespace srfs4::testing {
namespace {

// ---------------------------------------------------------------------------
// Helpers

// A connection that counts what it is asked to do, by table, and passes it on.
class CountingConnection : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;

  std::map<std::string, int> selectsFrom;  // table named after FROM -> selections
  int commits = 0;
  int executes = 0;

  std::unique_ptr<Cursor> select(const std::string& sql, const std::vector<Param>& params,
                                 Status& st) override {
    count(sql);
    return ForwardingConnection::select(sql, params, st);
  }
  std::unique_ptr<Cursor> selectFixed(const std::string& sql, const std::vector<Param>& params,
                                      Status& st) override {
    count(sql);
    return ForwardingConnection::selectFixed(sql, params, st);
  }
  Status execute(const std::string& sql, const std::vector<Param>& params) override {
    ++executes;
    return ForwardingConnection::execute(sql, params);
  }
  Status commit() override {
    ++commits;
    return ForwardingConnection::commit();
  }
  void count(const std::string& sql) {
    std::string u = upper(sql);
    std::size_t from = u.find(" FROM ");
    if (from != std::string::npos) {
      std::size_t start = from + 6, end = u.find_first_of(" ;)", start);
      ++selectsFrom[u.substr(start, end == std::string::npos ? end : end - start)];
    }
  }
  // Off: every read goes through this connection, to be counted. On: the
  // batches after the first are read ahead on a session aside, uncounted.
  bool readAhead = false;
  // The first `refusedAsides` sessions aside cannot be opened. Where each
  // was asked for, by thread.
  int refusedAsides = 0;
  std::mutex asideMutex;
  std::vector<std::thread::id> asidesAskedOn;
  AsideOpener asideOpener() override {
    if (!readAhead) return {};
    AsideOpener open = ForwardingConnection::asideOpener();
    if (!open) return {};
    return [this, open](Status& st) -> std::unique_ptr<Connection> {
      {
        std::lock_guard<std::mutex> lock(asideMutex);
        asidesAskedOn.push_back(std::this_thread::get_id());
        if (static_cast<int>(asidesAskedOn.size()) <= refusedAsides) {
          st = Status::error("too many connections for role \"srfs4\"");
          return nullptr;
        }
      }
      return open(st);
    };
  }
};

// Rows of a query as "a|b|c" lines.
std::vector<std::string> rowsOf(Connection& db, const std::string& query) {
  std::vector<std::string> out;
  Status st;
  auto cur = db.select(query, {}, st);
  EXPECT_NE(cur, nullptr) << query << ": " << st.text;
  while (cur && cur->next(st)) {
    std::string row;
    for (int c = 0; c < cur->columns(); ++c) {
      if (c) row += "|";
      row += cur->isNull(c) ? "NULL" : clip(cur->text(c));
    }
    out.push_back(row);
  }
  EXPECT_TRUE(st.ok()) << query << ": " << st.text;
  return out;
}

// What a run leaves in the database, in a form both backends print alike:
// each employee's percentage (as a double) and procedure, and the variables.
struct Stored {
  std::map<std::string, std::pair<double, std::string>> employees;
  std::vector<std::string> variables;
  bool operator==(const Stored&) const = default;
};

Stored storedOf(Connection& db) {
  Stored s;
  Status st;
  auto cur = db.select("SELECT EMPLEADO, PORC_RET, PROCEDIMTO FROM EMP", {}, st);
  while (cur && cur->next(st)) s.employees[clip(cur->text(0))] = {cur->real(1), clip(cur->text(2))};
  EXPECT_TRUE(st.ok()) << st.text;
  s.variables = rowsOf(db, "SELECT EMPLEADO, VARIABLE, VALOR, COD_AUX FROM EMV");
  std::sort(s.variables.begin(), s.variables.end());
  return s;
}

// How many employees are stored wholly as the complete run `done` left them
// and how many wholly as they were `before`; any other is a failure (half
// written).
std::pair<int, int> savedAndUntouched(const Stored& after, const Stored& done,
                                      const Stored& before) {
  int saved = 0, untouched = 0;
  for (const auto& [employee, value] : after.employees) {
    const std::string& code = employee;  // a binding a lambda can capture
    auto mine = [&](const Stored& s) {
      std::vector<std::string> v;
      for (const std::string& row : s.variables)
        if (row.rfind(code + "|", 0) == 0) v.push_back(row);
      return v;
    };
    if (value == done.employees.at(code) && mine(after) == mine(done))
      ++saved;
    else if (value == before.employees.at(code) && mine(after) == mine(before))
      ++untouched;
    else
      ADD_FAILURE() << code << " is half written";
  }
  return {saved, untouched};
}

// A socket folder as the host of a URI.
std::string uriHost(const std::string& folder) {
  std::string out;
  for (char c : folder) out += c == '/' ? std::string("%2F") : std::string(1, c);
  return out;
}

// A shell word.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The value of key=VALUE in a keyword/value connection string ("" when absent).
std::string conninfoValue(const std::string& conninfo, const std::string& key) {
  std::istringstream words(conninfo);
  std::string w, value;
  while (words >> w)
    if (w.rfind(key + "=", 0) == 0) value = w.substr(key.size() + 1);
  return value;
}

// A company of `count` employees E01.. that every run calculates, each with a
// different salary, and a sentinel percentage that a run always replaces.
void smallCompany(Fixture& fx, int count) {
  fx.basicPolicy();
  for (int i = 1; i <= count; ++i) {
    Fixture::Employee e;
    e.code = (i < 10 ? "E0" : "E") + std::to_string(i);
    e.percent = 99.5;
    e.procedure = "2";
    fx.employee(e);
    for (const char* month : {"01", "02", "03", "04", "05", "06"})
      fx.acu(e.code, "001", std::string("2026-") + month + "-15", 4'000'000.0 + 1'250'000.37 * i);
  }
}

// ---------------------------------------------------------------------------
// Both backends, one suite

class EndToEnd : public ::testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, EndToEnd, ::testing::ValuesIn(allBackends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return backendName(info.param);
                         });

TEST_P(EndToEnd, ReadsEachEmployeeOnceAndTheParametersOncePerRun) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  smallCompany(fx, 5);
  fx.absence("E01", "050", "2026-02-01", "2026-02-05", 5);
  fx.workerVariable("E02", 7, 100000);
  CountingConnection counting(fx.db());
  Fixture::Options o;
  o.connection = &counting;
  o.catchFailure = true;
  Fixture::Result res = fx.run(o);
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;
  ASSERT_EQ(res.failure, "");
  EXPECT_EQ(res.calculated, 5);
  // The accumulations, worker variables and absences of the employees in
  // one query per table for the whole batch of employees, however many
  // groups and periods the steps sum; the policy tables once per run.
  EXPECT_EQ(counting.selectsFrom["ACU"], 1);
  EXPECT_EQ(counting.selectsFrom["EMP"], 1 + 1)
      << "the selection, then the batch's employee records in one query";
  EXPECT_LE(counting.selectsFrom["EMR"], 1) << "the batch's employment histories in one query";
  EXPECT_LE(counting.selectsFrom["EMV"], 1) << "the batch's employee variables in one query";
  for (const char* once : {"PAR", "AGR", "TIM"}) EXPECT_EQ(counting.selectsFrom[once], 1) << once;
  EXPECT_LE(counting.selectsFrom["ESSO"], 1);
  EXPECT_LE(counting.selectsFrom["VTR"], 1) << "the batch's worker variables in one query";
  EXPECT_LE(counting.selectsFrom["AUS"], 1);
  // Every write of the run in one transaction of the batch.
  EXPECT_GT(counting.executes, 5);
  EXPECT_EQ(counting.commits, 1);
  for (int i = 1; i <= 5; ++i) EXPECT_NE(fx.percentOf("E0" + std::to_string(i)), 99.5);
}

TEST_P(EndToEnd, LooksUpEachPayrollTypeOncePerRun) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam());
  fx.basicPolicy();
  fx.payrollType("M", "MENSUAL");
  fx.param("RetSemPm1Ps3", "A");
  fx.param("RteAgrup_Cpt_Au", "AUSE");
  // Types alternate in the selection's order, so that a cache of the last
  // type alone would look up every employee's.
  for (int i = 1; i <= 6; ++i) {
    Fixture::Employee e;
    e.code = "E0" + std::to_string(i);
    e.payrollType = i % 2 ? "Q" : "M";
    fx.employee(e);
    fx.acu(e.code, "001", "2026-03-15", 5'000'000.0 * i);
  }
  CountingConnection counting(fx.db());
  Fixture::Options o;
  o.connection = &counting;
  o.catchFailure = true;
  Fixture::Result res = fx.run(o);
  ASSERT_EQ(res.failure, "");
  EXPECT_EQ(res.calculated, 6);
  EXPECT_EQ(counting.selectsFrom["TNM"], 2);
  EXPECT_FALSE(hasLineStarting(res.rru, "Empleado sin Nomina Definida"));
}

// A connection on which, just before the first batch that updates employees
// is sent, employee E02 is removed (in the run's own transaction, as another
// user's delete that came first would): its update changes no row.
class RemovingBeforeTheBatch : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;
  std::vector<WriteResult> executeBatch(const std::vector<Write>& writes) override {
    const bool updates = std::any_of(writes.begin(), writes.end(), [](const Write& w) {
      return w.sql.rfind("UPDATE EMP ", 0) == 0;
    });
    if (updates && !removed_) {
      removed_ = true;
      Status st = inner().execute("DELETE FROM EMP WHERE EMPLEADO = 'E02'");
      EXPECT_TRUE(st.ok()) << st.text;
    }
    return inner().executeBatch(writes);
  }

 private:
  bool removed_ = false;
};

std::size_t indexOfLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return i;
  return lines.size();
}

// A web run sends its writes in batches, each on a thread of its own while
// the run goes on: a write that fails in the middle of a batch is said in the
// log where the write stood, the writes after it are stored, and the history
// records only what was stored. The same whether the batch goes whole at its
// commit, in pieces of a few writes, or one write at a time, and whether
// commits come after every employee or once.
TEST_P(EndToEnd, AWriteThatFailsInsideABatchIsSaidInItsPlace) {
  SRFS4_NEED_BACKEND(GetParam());
  const struct {
    const char* name;
    std::size_t queueLimit;
    int perCommit;
  } cases[] = {
      {"whole batches", 0, 0},
      {"pieces of a few writes", 2048, 0},
      {"one write at a time", 1, 0},
      {"a commit after every employee", 2048, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fx(GetParam());
    smallCompany(fx, 3);
    fx.param("RetDebug", "1");
    RemovingBeforeTheBatch db(fx.db());
    Fixture::Options o;
    o.connection = &db;
    o.record = true;
    o.queueLimit = c.queueLimit;
    o.perCommit = c.perCommit;
    Fixture::Result res = fx.run(o);
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;
    const std::size_t failed =
        indexOfLineStarting(res.rru, "No se pudo actualizar el Empleado E02 record not found");
    ASSERT_LT(failed + 1, res.rru.size()) << "no line says the update failed";
    EXPECT_EQ(res.rru[failed + 1].rfind(" ACTUALIZANDO EMP", 0), 0u)
        << "the trace line after the update follows the failure: " << res.rru[failed + 1];
    EXPECT_LT(indexOfLineStarting(res.rru,
                                  " ------------------------------------INICIA CALCULO "
                                  "EMPLEADO E02"),
              failed);
    EXPECT_GT(indexOfLineStarting(res.rru,
                                  " ------------------------------------INICIA CALCULO "
                                  "EMPLEADO E03"),
              failed);
    for (const char* stored : {"E01", "E03"}) {
      EXPECT_NE(fx.percentOf(stored), 99.5) << stored;
      EXPECT_EQ(
          fx.scalar(std::string("SELECT RECORD_WRITTEN FROM SRFS4_CHANGE WHERE EMPLEADO = '") +
                    stored + "'"),
          "1")
          << stored;
    }
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_CHANGE WHERE EMPLEADO = 'E02' AND "
                        "RECORD_WRITTEN = 1"),
              "0")
        << "the history keeps no update that was not stored";
  }
}

// A connection whose database rolls the run's transaction back by itself on
// the update of E02 (as SQLite does on a full disk) and refuses it.
class RollingBackOnAnUpdate : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;
  Status execute(const std::string& sql, const std::vector<Param>& params) override {
    if (sql.rfind("UPDATE EMP ", 0) == 0 && params.size() == 3 && params[2].text == "E02") {
      inner().rollback();
      return Status::error("disco lleno", 13, "EMP");
    }
    return ForwardingConnection::execute(sql, params);
  }
};

// The writes sent before a transaction the database rolled back are gone:
// the history does not claim them; the writes after it go on in a new
// transaction and are recorded.
TEST_P(EndToEnd, ATransactionTheDatabaseRollsBackLeavesNoHistoryOfItsWrites) {
  SRFS4_NEED_BACKEND(GetParam());
  // The batch sent whole, in pieces, or one write at a time: the writes of
  // every piece sent in the lost transaction are gone.
  for (std::size_t queueLimit : {std::size_t{0}, std::size_t{2048}, std::size_t{1}}) {
    SCOPED_TRACE(queueLimit);
    Fixture fx(GetParam());
    smallCompany(fx, 3);
    RollingBackOnAnUpdate db(fx.db());
    Fixture::Options o;
    o.connection = &db;
    o.record = true;
    o.queueLimit = queueLimit;
    Fixture::Result res = fx.run(o);
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;
    EXPECT_EQ(fx.percentOf("E01"), 99.5) << "its update went with the transaction";
    EXPECT_EQ(fx.percentOf("E02"), 99.5);
    EXPECT_NE(fx.percentOf("E03"), 99.5);
    EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM SRFS4_CHANGE WHERE EMPLEADO IN ('E01', 'E02')"), "0");
    EXPECT_EQ(fx.scalar("SELECT RECORD_WRITTEN FROM SRFS4_CHANGE WHERE EMPLEADO = 'E03'"), "1");
  }
}

// More employees than one batch of the per-employee reads: every employee
// gets its own rows across the batches' edges (the same pay gives the same
// percentage; a lost or borrowed row would not), one query per batch.
TEST_P(EndToEnd, EmployeesOfSeveralBatchesEachGetTheirOwnRows) {
  SRFS4_NEED_BACKEND(GetParam());
  for (bool readAhead : {false, true}) {
    SCOPED_TRACE(readAhead ? "batches read ahead on a session aside" : "batches read in turn");
    Fixture fx(GetParam());
    fx.basicPolicy();
    const int count = 2 * static_cast<int>(EmployeePrefetch::kBatch) + 1;
    fx.sql("BEGIN");
    for (int i = 1; i <= count; ++i) {
      Fixture::Employee e;
      e.code = "B" + std::to_string(10000 + i);
      e.percent = 99.5;
      fx.employee(e);
      for (const char* month : {"01", "02", "03", "04", "05", "06"})
        fx.acu(e.code, "001", std::string("2026-") + month + "-15",
               9'000'000 + (i % 2) * 1'000'000);
      if (i % 3 == 0) fx.workerVariable(e.code, 7, 1);
    }
    fx.sql("COMMIT");
    CountingConnection counting(fx.db());
    counting.readAhead = readAhead;
    Fixture::Options o;
    o.connection = &counting;
    o.perCommit = 150;  // commits inside the batches, while the next one is read
    Fixture::Result res = fx.run(o);
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;
    EXPECT_EQ(res.calculated, count);
    EXPECT_EQ(counting.selectsFrom["ACU"], readAhead ? 1 : 3);
    const double even = fx.percentOf("B10002"), odd = fx.percentOf("B10001");
    EXPECT_NE(even, odd);
    EXPECT_NE(even, 99.5);
    for (int i = 1; i <= count; ++i)
      EXPECT_EQ(fx.percentOf("B" + std::to_string(10000 + i)), i % 2 ? odd : even) << i;
  }
}

// A batch read ahead on a session aside is laid out for the run there; the
// run must come out as it does from batches read in turn on its own
// connection, whatever the rows: employees without any, concepts of no group
// or of a group with a factor, several rows of one day (their products added
// in the order read), dates outside the period or none, rows stored out of
// order, concept codes with trailing blanks. Traced, so that every step's
// figures are compared.
TEST_P(EndToEnd, ABatchReadAheadGivesTheRunOfBatchesReadInTurn) {
  SRFS4_NEED_BACKEND(GetParam());
  const int count = 2 * static_cast<int>(EmployeePrefetch::kBatch) + 1;
  auto company = [=](Fixture& fx) {
    fx.basicPolicy();
    fx.param("RetDebug", "1");
    fx.group("SALA", "002", 0.33335);
    fx.sql("BEGIN");
    for (int i = 1; i <= count; ++i) {
      Fixture::Employee e;
      e.code = "R" + std::to_string(10000 + i);
      e.percent = 99.5;
      fx.employee(e);
      if (i % 7 == 0) continue;       // no payroll rows at all
      for (int m = 6; m >= 1; --m) {  // the latest month stored first
        const std::string day = "2026-0" + std::to_string(m) + "-15";
        fx.acu(e.code, "001", day, 9'000'000.0 + 370'000.0 * (i % 13) + 1'000.0 * m);
        fx.acu(e.code, i % 5 == 0 ? "001 " : "001", day, 123'456.789 * (i % 3));
        fx.acu(e.code, "002", day, 250'000.0 + 11.11 * i);
        fx.acu(e.code, "999", day, 9'999'999);  // of no group
      }
      fx.acu(e.code, "001", "2025-11-30", 50'000'000);  // before the period
      fx.acu(e.code, "001", "2026-08-31", 50'000'000);  // after it
      fx.acu(e.code, "001", "", 50'000'000);            // no date: in no range
    }
    fx.sql("COMMIT");
  };
  struct Outcome {
    std::vector<std::string> rru, rrui;
    std::string exportText;
    Stored stored;
    int acuSelects = 0;
  };
  enum class Reading { InTurn, Ahead, AheadOneSessionRefused };
  auto runOf = [&](Reading reading) {
    Fixture fx(GetParam());
    company(fx);
    CountingConnection counting(fx.db());
    counting.readAhead = reading != Reading::InTurn;
    counting.refusedAsides = reading == Reading::AheadOneSessionRefused ? 1 : 0;
    Fixture::Options o;
    o.connection = &counting;
    o.perCommit = 150;
    Fixture::Result res = fx.run(o);
    EXPECT_TRUE(res.setup.ok()) << res.setup.text;
    EXPECT_EQ(res.calculated, count - count / 7) << "those without rows are not calculated";
    // Less the lines that name the output folder or the time of day.
    auto steady = [](std::vector<std::string> lines) {
      std::erase_if(lines, [](const std::string& l) {
        return l.find("iniciando") != std::string::npos || l.find("LOC:HINI") != std::string::npos;
      });
      return lines;
    };
    // Sessions aside are opened by the threads that read, not the run's.
    for (std::thread::id on : counting.asidesAskedOn) EXPECT_NE(on, std::this_thread::get_id());
    return Outcome{steady(res.rru), steady(res.rrui), res.exportText, storedOf(fx.db()),
                   counting.selectsFrom["ACU"]};
  };
  const Outcome inTurn = runOf(Reading::InTurn);
  EXPECT_EQ(inTurn.acuSelects, 3);
  ASSERT_FALSE(inTurn.exportText.empty());
  EXPECT_GT(inTurn.rru.size(), static_cast<std::size_t>(count) * 20) << "every employee traced";
  struct Case {
    Reading reading;
    const char* id;
    int acuSelects;
  } cases[] = {
      {Reading::Ahead, "the later batches read aside", 1},
      {Reading::AheadOneSessionRefused, "the batch of the session refused read in turn", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Outcome ahead = runOf(c.reading);
    EXPECT_EQ(ahead.acuSelects, c.acuSelects);
    EXPECT_EQ(ahead.exportText, inTurn.exportText);
    EXPECT_TRUE(ahead.stored == inTurn.stored) << "percentages and variables";
    EXPECT_EQ(ahead.rru, inTurn.rru);
    EXPECT_EQ(ahead.rrui, inTurn.rrui);
  }
  // The rows counted: employees of different pay differ.
  EXPECT_NE(inTurn.stored.employees.at("R10001"), inTurn.stored.employees.at("R10002"));
}

TEST_P(EndToEnd, SampleCompanyGivesTheSameResultsOnEveryBackend) {
  SRFS4_NEED_BACKEND(GetParam());
  // The reference is SQLite; the case of SQLite checks that the comparison
  // itself holds (two SQLite databases agree).
  Fixture lite(Backend::Sqlite), fx(GetParam());
  const SamplePeriod period = samplePeriod();
  ASSERT_TRUE(buildSampleCompany(lite.db(), period.from, period.to).ok());
  Status st = buildSampleCompany(fx.db(), period.from, period.to);
  ASSERT_TRUE(st.ok()) << st.text;
  Fixture::Options o;
  o.conceptCode = kSampleConcept;
  o.from = isoDate(period.from);
  o.to = isoDate(period.to);
  o.user = "demo";
  o.catchFailure = true;
  Fixture::Result a = lite.run(o), b = fx.run(o);
  ASSERT_TRUE(a.setup.ok() && b.setup.ok()) << a.setup.text << b.setup.text;
  ASSERT_EQ(b.failure, "");
  EXPECT_GT(a.calculated, 30);
  EXPECT_EQ(b.calculated, a.calculated);
  ASSERT_FALSE(a.exportText.empty());
  EXPECT_EQ(b.exportText, a.exportText) << "the export files are byte-identical";
  EXPECT_TRUE(storedOf(fx.db()) == storedOf(lite.db())) << "percentages and variables";
  // The log line by line, but for the lines that name the output folder or
  // the time of day.
  auto steady = [](std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& l) {
      return l.find("iniciando") != std::string::npos || l.find("LOC:HINI") != std::string::npos;
    });
    return lines;
  };
  EXPECT_EQ(steady(b.rru), steady(a.rru));
  EXPECT_EQ(b.rrui.size(), a.rrui.size());
}

TEST_P(EndToEnd, TwoRunsAtOnceOverDifferentEmployeesDoNotMix) {
  SRFS4_NEED_BACKEND(GetParam());
  Fixture fx(GetParam()), reference(GetParam());
  smallCompany(fx, 12);
  smallCompany(reference, 12);
  // The reference: one run over everybody.
  Fixture::Result all = reference.run();
  ASSERT_EQ(all.failure, "");
  ASSERT_EQ(all.calculated, 12);

  // Two runs at once, each over its own connection and its half of the
  // employees, with a commit after every two employees so that their
  // transactions interleave.
  std::unique_ptr<Connection> first = fx.connect(), second = fx.connect();
  ASSERT_TRUE(first && second);
  Fixture::Options a, b;
  a.connection = first.get();
  b.connection = second.get();
  a.perCommit = b.perCommit = 2;
  a.catchFailure = b.catchFailure = true;
  a.user = "first";
  b.user = "second";
  a.filter = "EMP.EMPLEADO <= 'E06'";
  b.filter = "EMP.EMPLEADO > 'E06'";
  Fixture::Result ra, rb;
  std::thread ta([&] { ra = fx.run(a); });
  std::thread tb([&] { rb = fx.run(b); });
  ta.join();
  tb.join();
  ASSERT_TRUE(ra.setup.ok() && rb.setup.ok()) << ra.setup.text << rb.setup.text;
  EXPECT_EQ(ra.failure, "");
  EXPECT_EQ(rb.failure, "");
  EXPECT_EQ(ra.calculated, 6);
  EXPECT_EQ(rb.calculated, 6);
  EXPECT_NE(ra.exportPath, rb.exportPath);

  // Every employee as the single run left it, and each export file holds
  // exactly its own employees' lines of the single run's file.
  EXPECT_TRUE(storedOf(fx.db()) == storedOf(reference.db()));
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    std::getline(in, l);  // the header
    while (std::getline(in, l)) out.push_back(l);
    return out;
  };
  std::vector<std::string> expected = lines(all.exportText), got = lines(ra.exportText);
  for (const std::string& l : lines(rb.exportText)) got.push_back(l);
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  for (const std::string& l : lines(ra.exportText)) EXPECT_LE(l.substr(0, 3), "E06") << l;
  for (const std::string& l : lines(rb.exportText)) EXPECT_GT(l.substr(0, 3), "E06") << l;
}

// Two and four runs over the same employees at once, half of them over a
// shorter period (other percentages and variables): every run finishes, and
// every employee holds the percentage and health variable of one run
// together, never one run's percentage with another's variable.
TEST_P(EndToEnd, RunsOverTheSameEmployeesAtOnceAllFinish) {
  SRFS4_NEED_BACKEND(GetParam());
  constexpr int kEmployees = 40;
  auto company = [](Fixture& fx) {
    smallCompany(fx, kEmployees);
    fx.group("SALU", "102");
    fx.param("PrfAgrup_Cpt_Sl", "SALU");
    fx.param("Prf:VaribSldObl", "SALUD_OBL");
    for (int i = 1; i <= kEmployees; ++i)
      for (const char* month : {"01", "02", "03", "04", "05", "06"})
        fx.acu((i < 10 ? "E0" : "E") + std::to_string(i), "102",
               std::string("2026-") + month + "-15",
               150'000.0 + 1'000.0 * i + (month[1] - '0') * 10'000.0);
  };
  const char* lastDays[] = {"2026-06-30", "2026-03-31"};
  // What each period leaves when it runs alone: (percentage, variable).
  using Pair = std::pair<double, std::string>;
  std::map<std::string, std::set<Pair>> allowed;
  for (const char* to : lastDays) {
    Fixture alone(GetParam());
    company(alone);
    Fixture::Options o;
    o.to = to;
    Fixture::Result res = alone.run(o);
    ASSERT_EQ(res.failure, "");
    ASSERT_EQ(res.calculated, kEmployees);
    for (int i = 1; i <= kEmployees; ++i) {
      const std::string code = (i < 10 ? "E0" : "E") + std::to_string(i);
      allowed[code].insert(
          {alone.percentOf(code), alone.variableOf(code, "SALUD_OBL").value_or("")});
    }
  }
  for (const auto& [code, pairs] : allowed)
    ASSERT_EQ(pairs.size(), 2u) << code << " differs by period";

  for (int runs : {2, 4}) {
    SCOPED_TRACE(std::to_string(runs) + " runs");
    Fixture fx(GetParam());
    company(fx);
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<Fixture::Options> options(runs);
    std::vector<Fixture::Result> results(runs);
    for (int k = 0; k < runs; ++k) {
      connections.push_back(fx.connect());
      ASSERT_TRUE(connections.back());
      options[k].connection = connections.back().get();
      options[k].perCommit = 3;  // many short transactions that meet
      options[k].catchFailure = true;
      options[k].user = "run" + std::to_string(k);
      options[k].to = lastDays[k % 2];
    }
    std::vector<std::thread> threads;
    for (int k = 0; k < runs; ++k)
      threads.emplace_back([&, k] { results[k] = fx.run(options[k]); });
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < runs; ++k) {
      ASSERT_TRUE(results[k].setup.ok()) << results[k].setup.text;
      EXPECT_EQ(results[k].failure, "") << "run " << k;
      EXPECT_EQ(results[k].calculated, kEmployees) << "run " << k;
    }
    for (const auto& [code, pairs] : allowed) {
      Pair stored{fx.percentOf(code), fx.variableOf(code, "SALUD_OBL").value_or("")};
      EXPECT_EQ(pairs.count(stored), 1u)
          << code << " holds " << stored.first << " with " << stored.second;
    }
  }
}

// ---------------------------------------------------------------------------
// PostgreSQL only

// A run whose connection is cut: after the ninth employee the server ends the
// run's sessions. The run stops with the reason; the employees of the
// committed batches are saved, the rest untouched; a new run then completes.
// The program started apart (fork and exec), so that a signal reaches it.
pid_t startProgram(const std::vector<std::string>& args, const std::string& output) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* out = std::freopen(output.c_str(), "w", stdout);
    if (out != nullptr) ::dup2(::fileno(stdout), STDERR_FILENO);
    std::vector<char*> argv;
    std::string binary = SRFS4_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// Polls until the condition holds or the deadline passes (no timing is measured).
bool eventually(const std::function<bool()>& condition, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// A filter that runs for minutes: Ctrl-C (and SIGTERM) make the server stop
// it before the program ends, and the statement timeout stops it on its own.
TEST(PostgresCommandLine, SlowFilterStopsWithTheProgramAndAtItsTimeout) {
  SRFS4_NEED_BACKEND(Backend::Postgres);
  for (int sig : {SIGINT, SIGTERM, 0}) {
    SCOPED_TRACE(sig == 0 ? "statement timeout" : strsignal(sig));
    Fixture fx(Backend::Postgres);
    smallCompany(fx, 3);
    const std::string app = "srfs4_slow_" + std::to_string(sig);
    std::vector<std::string> args = {"run",
                                     "--db",
                                     fx.dbPath() + " application_name=" + app,
                                     "--concept",
                                     "RT01",
                                     "--from",
                                     "2026-01-01",
                                     "--to",
                                     "2026-06-30",
                                     "--web",
                                     "--out",
                                     fx.dir(),
                                     "--filter",
                                     "pg_sleep(120) IS NOT NULL"};
    if (sig == 0) {
      args.push_back("--statement-timeout");
      args.push_back("1");
    }
    auto running = [&] {
      Status st;
      auto cur = fx.db().select(
          "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = ? AND state = 'active' "
          "AND query LIKE '%pg_sleep(120)%'",
          {Param::of(app)}, st);
      return cur && cur->next(st) ? cur->real(0) : -1.0;
    };
    pid_t pid = startProgram(args, fx.dir() + "/program.out");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(eventually([&] { return running() > 0; }, 30))
        << readFile(fx.dir() + "/program.out");
    if (sig != 0) ::kill(pid, sig);
    int status = 0;
    ASSERT_TRUE(eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30));
    EXPECT_TRUE(eventually([&] { return running() == 0; }, 10))
        << "the server still runs the filter";
    const std::string out = readFile(fx.dir() + "/program.out");
    if (sig != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << out;
      EXPECT_NE(out.find("interrupted"), std::string::npos) << out;
    } else {
      EXPECT_TRUE(WIFEXITED(status)) << out;
      EXPECT_NE(fx.scalar("SELECT COUNT(*) FROM RRU WHERE LINEA LIKE '%statement timeout%'"), "0");
    }
  }
}

// A password given in --db: warned about, and not left in the process list
// for the life of the server.
TEST(PostgresCommandLine, PasswordOfDbIsWarnedAboutAndHiddenFromPs) {
  SRFS4_NEED_BACKEND(Backend::Postgres);
  Fixture fx(Backend::Postgres);
  const std::string output = fx.dir() + "/serve.out";
  pid_t pid = startProgram({"serve", "--db", fx.dbPath() + " password=Secreto-1234", "--listen",
                            "127.0.0.1:0", "--out", fx.dir() + "/web"},
                           output);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(
      eventually([&] { return readFile(output).find("listening on") != std::string::npos; }, 30))
      << readFile(output);
  std::string cmdline = readFile("/proc/" + std::to_string(pid) + "/cmdline");
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_NE(cmdline.find("password=****"), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find("Secreto-1234"), std::string::npos) << cmdline;
  EXPECT_NE(readFile(output).find("--db holds a password"), std::string::npos) << readFile(output);
}

TEST(PostgresFaults, ConnectionDroppedInTheMiddleOfARun) {
  SRFS4_NEED_BACKEND(Backend::Postgres);
  Fixture fx(Backend::Postgres), reference(Backend::Postgres);
  smallCompany(fx, 12);
  smallCompany(reference, 12);
  ASSERT_EQ(reference.run().calculated, 12);
  const Stored done = storedOf(reference.db()), before = storedOf(fx.db());

  Status st;
  std::unique_ptr<Connection> victim =
      openDatabase(fx.dbPath() + " application_name=srfs4_victim", false, st);
  ASSERT_NE(victim, nullptr) << st.text;
  // The progress window of an interactive run sees each finished employee.
  struct Cutter : ScriptedUi {
    Fixture* fx = nullptr;
    void progressCount(long done, long total) override {
      ScriptedUi::progressCount(done, total);
      if (done == 9)
        fx->scalar(
            "SELECT COUNT(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity "
            "WHERE application_name = 'srfs4_victim' AND datname = current_database()");
    }
  } ui;
  ui.fx = &fx;
  Fixture::Options o;
  o.connection = victim.get();
  o.web = false;
  o.ui = &ui;
  o.perCommit = 4;  // employees 1-4 and 5-8 committed, 9 in the open batch
  o.catchFailure = true;
  Fixture::Result res = fx.run(o);
  ASSERT_TRUE(res.setup.ok()) << res.setup.text;
  EXPECT_NE(res.failure.find("the connection to the database was lost during the run"),
            std::string::npos)
      << res.failure;
  EXPECT_EQ(res.failure.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(ui.counts.size(), 9u) << "no employee after the cut";

  // Each employee wholly as the complete run left it, or wholly untouched.
  const auto [saved, untouched] = savedAndUntouched(storedOf(fx.db()), done, before);
  EXPECT_EQ(saved, 8);
  EXPECT_EQ(untouched, 4);

  // A new run over a new connection completes and finishes the job.
  Fixture::Result again = fx.run();
  EXPECT_EQ(again.failure, "");
  EXPECT_EQ(again.calculated, 12);
  EXPECT_TRUE(storedOf(fx.db()) == done);
}

// A web run sends its writes in batches and reads the next employees on a
// session aside: a connection cut while a batch is sent ends the run in one
// line; each employee stays wholly as the complete run left it or wholly
// untouched; a new run finishes the job.
TEST(PostgresFaults, ConnectionDroppedWhileABatchIsSent) {
  SRFS4_NEED_BACKEND(Backend::Postgres);
  struct Case {
    const char* id;
    int employees, perCommit;
  } cases[] = {
      {"a small run", 12, 4},
      {"the next employees read aside", 2 * static_cast<int>(EmployeePrefetch::kBatch) + 1, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Fixture fx(Backend::Postgres), reference(Backend::Postgres);
    smallCompany(fx, c.employees);
    smallCompany(reference, c.employees);
    ASSERT_EQ(reference.run().calculated, c.employees);
    const Stored done = storedOf(reference.db()), before = storedOf(fx.db());

    Status st;
    std::unique_ptr<Connection> victim =
        openDatabase(fx.dbPath() + " application_name=srfs4_victim", false, st);
    ASSERT_NE(victim, nullptr) << st.text;
    // Every session of the run (its own and the one aside) is cut just as
    // its second batch of updates is sent.
    class CutAtTheSecondBatch : public ForwardingConnection {
     public:
      CutAtTheSecondBatch(Connection& inner, Fixture& fx) : ForwardingConnection(inner), fx_(fx) {}
      std::vector<WriteResult> executeBatch(const std::vector<Write>& writes) override {
        const bool updates = std::any_of(writes.begin(), writes.end(), [](const Write& w) {
          return w.sql.rfind("UPDATE EMP ", 0) == 0;
        });
        if (updates && ++batches_ == 2)
          fx_.scalar(
              "SELECT COUNT(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity "
              "WHERE application_name = 'srfs4_victim' AND datname = current_database()");
        return inner().executeBatch(writes);
      }

     private:
      Fixture& fx_;
      int batches_ = 0;
    } cutting(*victim, fx);
    Fixture::Options o;
    o.connection = &cutting;
    o.perCommit = c.perCommit;
    o.catchFailure = true;
    Fixture::Result res = fx.run(o);
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;
    EXPECT_NE(res.failure.find("the connection to the database was lost during the run"),
              std::string::npos)
        << res.failure;
    EXPECT_EQ(res.failure.find('\n'), std::string::npos) << "one line";

    const auto [saved, untouched] = savedAndUntouched(storedOf(fx.db()), done, before);
    EXPECT_GE(saved, 1) << "the first batch was committed";
    EXPECT_GE(untouched, 1) << "the batch being sent was not";
    EXPECT_EQ(saved + untouched, c.employees);

    Fixture::Result again = fx.run();
    EXPECT_EQ(again.failure, "");
    EXPECT_EQ(again.calculated, c.employees);
    EXPECT_TRUE(storedOf(fx.db()) == done);
  }
}

// Makes the commit of a transaction that updates E03 fail: a deferred check
// of the payroll application's own on PostgreSQL, a deferred foreign key on
// SQLite (whose refused commit leaves its transaction open). Returns the
// statement that takes the check away again.
std::string refuseE03AtCommit(Fixture& fx, Backend backend) {
  if (backend == Backend::Postgres) {
    fx.sql(
        "CREATE FUNCTION refuse_e03() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.EMPLEADO = 'E03' THEN RAISE EXCEPTION 'E03 may not change'; END IF; "
        "RETURN NEW; END $$");
    fx.sql(
        "CREATE CONSTRAINT TRIGGER refuse AFTER UPDATE ON EMP DEFERRABLE INITIALLY DEFERRED "
        "FOR EACH ROW EXECUTE FUNCTION refuse_e03()");
    return "DROP TRIGGER refuse ON EMP";
  }
  fx.sql("PRAGMA foreign_keys = ON");
  fx.sql("CREATE TABLE ALLOWED (CODE TEXT PRIMARY KEY)");
  fx.sql("CREATE TABLE GUARD (CODE TEXT REFERENCES ALLOWED (CODE) DEFERRABLE INITIALLY DEFERRED)");
  fx.sql(
      "CREATE TRIGGER refuse AFTER UPDATE ON EMP WHEN NEW.EMPLEADO = 'E03' "
      "BEGIN INSERT INTO GUARD VALUES ('E03'); END");
  return "DROP TRIGGER refuse";
}

// A commit the database refuses is never taken for success: in the middle of
// the run it stops the run; at its end it is the run's failure. Nothing of
// the refused batch is kept, its transaction is rolled back, and a new run
// over the same connection finishes.
TEST_P(EndToEnd, ARefusedCommitIsTheRunsFailure) {
  SRFS4_NEED_BACKEND(GetParam());
  for (int perCommit : {2, 0}) {
    SCOPED_TRACE(perCommit ? "every two employees" : "one commit at the end");
    Fixture fx(GetParam());
    smallCompany(fx, 6);
    const std::string allow = refuseE03AtCommit(fx, GetParam());
    Fixture::Options o;
    o.perCommit = perCommit;
    o.catchFailure = true;
    Fixture::Result res = fx.run(o);
    ASSERT_TRUE(res.setup.ok()) << res.setup.text;
    EXPECT_NE(res.failure.find("the run's changes could not be saved"), std::string::npos)
        << res.failure;
    if (GetParam() == Backend::Postgres) {
      EXPECT_NE(res.failure.find("E03 may not change"), std::string::npos) << res.failure;
    }
    EXPECT_FALSE(fx.db().inTransaction()) << "the refused transaction is rolled back";
    int saved = 0;
    for (const char* code : {"E01", "E02", "E03", "E04", "E05", "E06"})
      if (fx.percentOf(code) != 99.5) ++saved;
    EXPECT_EQ(saved, perCommit ? 2 : 0) << "only the batches before the refused one";
    fx.sql(allow);
    Fixture::Result again = fx.run();
    EXPECT_EQ(again.failure, "");
    EXPECT_EQ(again.calculated, 6);
  }
}

// `srfs4 demo --db` on PostgreSQL prints what it prints on SQLite, but for
// the lines that name the database and the folder.
TEST(PostgresCommandLine, DemoPrintsTheSameSummaryAsOnSqlite) {
  SRFS4_NEED_BACKEND(Backend::Postgres);
  Fixture pg(Backend::Postgres), lite(Backend::Sqlite);
  // The demo makes its own tables in an empty database.
  for (const TableDef& t : hostTables()) pg.sql("DROP TABLE " + t.name);
  Ran a = program(lite.dir(), "demo --out " + quoted(lite.dir() + "/out"));
  // As a URI, the form a user types.
  const std::string uri = "postgresql://" + conninfoValue(pg.dbPath(), "user") + "@" +
                          uriHost(conninfoValue(pg.dbPath(), "host")) + "/" +
                          conninfoValue(pg.dbPath(), "dbname");
  Ran b = program(pg.dir(), "demo --db " + quoted(uri) + " --out " + quoted(pg.dir() + "/out"));
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  auto summary = [](const std::string& text, const std::string& dir) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
      if (l.rfind("sample company:", 0) == 0 || l.rfind("log:", 0) == 0) continue;
      std::size_t at = l.find(dir);
      if (at != std::string::npos) l.replace(at, dir.size(), "DIR");
      out.push_back(l);
    }
    return out;
  };
  EXPECT_EQ(summary(b.out, pg.dir()), summary(a.out, lite.dir()));
  EXPECT_NE(b.out.find("employees calculated: "), std::string::npos) << b.out;
  EXPECT_EQ(readFile(pg.dir() + "/out/SRFS4demo.txt"), readFile(lite.dir() + "/out/SRFS4demo.txt"));
  Status st;
  auto demoDb = openDatabase(lite.dir() + "/out/demo.db", false, st);
  ASSERT_NE(demoDb, nullptr) << st.text;
  EXPECT_TRUE(storedOf(pg.db()) == storedOf(*demoDb));
  EXPECT_FALSE(storedOf(*demoDb).variables.empty());
}

// A server that cannot be used: one line on standard error, exit status 2,
// and the password of the URI nowhere in what the program printed.
TEST(PostgresCommandLine, UnusableServerIsOneLineWithoutThePassword) {
  SRFS4_NEED_BACKEND(Backend::Postgres);
  Fixture fx(Backend::Postgres);
  const std::string socket = conninfoValue(fx.dbPath(), "host");
  ASSERT_FALSE(socket.empty()) << "the test server listens on a socket folder";
  const std::string db = conninfoValue(fx.dbPath(), "dbname");
  // A user that must give a password (pg_server.sh: srfs4_password_users),
  // and a database of hers without the tables.
  const std::string user = db + "_pw", secret = "Pa55-w0rd-" + db;
  fx.sql("DROP ROLE IF EXISTS " + user);
  fx.sql("CREATE ROLE " + user + " LOGIN PASSWORD '" + secret + "' IN ROLE srfs4_password_users");
  fx.sql("CREATE SCHEMA empty_" + user + " AUTHORIZATION " + user);
  const std::string options = "options=-csearch_path%3Dempty_" + user;
  auto uri = [&](const std::string& password, const std::string& where) {
    return "postgresql://" + user + ":" + password + "@" + where + "/" + db + "?" + options;
  };
  const std::string run =
      " --concept RT01 --from 2026-01-01 --to 2026-06-30 --web --out " + quoted(fx.dir());
  struct Case {
    const char* what;
    std::string args;
    const char* says;
  };
  const std::string bad = "Wr0ng-" + secret;
  const Case cases[] = {
      {"unreachable server", "run --db " + quoted(uri(secret, "127.0.0.1:1")) + run,
       "cannot connect to PostgreSQL"},
      {"unreachable server, in Spanish",
       "run --lang es --db " + quoted(uri(secret, "127.0.0.1:1")) + run,
       "no se puede conectar con PostgreSQL"},
      {"no server on the socket", "log --db " + quoted(uri(secret, uriHost("/nonexistent/srfs4"))),
       "cannot connect to PostgreSQL"},
      {"wrong password", "run --db " + quoted(uri(bad, uriHost(socket))) + run,
       "password authentication failed"},
      {"wrong password, keyword form",
       "log --db " +
           quoted("host=" + socket + " dbname=" + db + " user=" + user + " password='" + bad + "'"),
       "password authentication failed"},
      {"a password that does not decode",
       "log --db " + quoted(uri(secret + "%zz", uriHost(socket))), "cannot connect to PostgreSQL"},
      {"no tables", "run --db " + quoted(uri(secret, uriHost(socket))) + run, "has no table"},
      {"no tables for the log", "log --db " + quoted(uri(secret, uriHost(socket))), "has no table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ran got = program(fx.dir(), c.args);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
    EXPECT_NE(got.err.find(c.says), std::string::npos) << got.err;
    EXPECT_EQ(got.err.find(secret), std::string::npos) << got.err;
    EXPECT_EQ(got.err.find("Pa55"), std::string::npos) << got.err;
  }
  // Nothing reached the log tables either.
  EXPECT_EQ(fx.scalar("SELECT COUNT(*) FROM RRU WHERE LINEA LIKE '%Pa55%'"), "0");
  // With the right password the same database answers.
  Ran ok = program(fx.dir(), "init --db " + quoted(uri(secret, uriHost(socket))));
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ((ok.out + ok.err).find(secret), std::string::npos);
  fx.sql("DROP OWNED BY " + user + " CASCADE");
  fx.sql("DROP ROLE " + user);
}

}  // namespace
}  // namespace srfs4::testing

// The PostgreSQL backend gives the same tables, statements and answers as
// SQLite. These tests need a server: set SRFS4_TEST_POSTGRES to a libpq
// keyword/value connection string of a user that may create databases
// (for example "host=/tmp/pg port=5432 user=postgres dbname=postgres");
// without it they are skipped, or fail when SRFS4_REQUIRE_POSTGRES=1.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <thread>

#include "core/daynum.h"
#include "core/text.h"
#include "core/trace_format.h"
#include "host/connection.h"
#include "host/host.h"
#include "host/host_state.h"
#include "host/pg_connection.h"
#include "run/driver.h"
#include "run/run_settings.h"
#include "tests/fixture.h"

namespace srfs4 {
namespace {

namespace fs = std::filesystem;

// A fresh database on the server for one test, dropped afterwards.
class PgDatabase {
 public:
  PgDatabase() {
    const char* admin = std::getenv("SRFS4_TEST_POSTGRES");
    if (!admin || !*admin) return;
    admin_ = admin;
    static_assert(sizeof(pid_t) <= sizeof(long long));
    name_ = "srfs4_test_" + std::to_string(static_cast<long long>(::getpid())) + "_" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this) % 1000003);
    Status st;
    auto server = openDatabase(admin_, false, st);
    if (!server) {
      error_ = st.text;
      return;
    }
    server->execute("DROP DATABASE IF EXISTS " + name_);
    st = server->execute("CREATE DATABASE " + name_);
    if (!st.ok()) {
      error_ = st.text;
      return;
    }
    db_ = openDatabase(admin_ + " dbname=" + name_, false, st);
    if (!db_) error_ = st.text;
  }
  ~PgDatabase() {
    if (name_.empty()) return;
    db_.reset();
    Status st;
    if (auto server = openDatabase(admin_, false, st))
      server->execute("DROP DATABASE IF EXISTS " + name_);
  }
  bool configured() const { return !admin_.empty(); }
  const std::string& error() const { return error_; }
  Connection* db() { return db_.get(); }
  std::string conninfo() const { return admin_ + " dbname=" + name_; }

 private:
  std::string admin_, name_, error_;
  std::unique_ptr<Connection> db_;
};

// Skipped without a server, failed instead when the test command requires one.
#define NEED_POSTGRES(pg)                           \
  do {                                              \
    SRFS4_NEED_BACKEND(testing::Backend::Postgres); \
    ASSERT_NE((pg).db(), nullptr) << (pg).error();  \
  } while (0)

void exec(Connection& db, const std::string& sql, const std::vector<Param>& params = {}) {
  Status st = db.execute(sql, params);
  ASSERT_TRUE(st.ok()) << sql << ": " << st.text;
}

std::string scalar(Connection& db, const std::string& q) {
  Status st;
  auto cur = db.select(q, {}, st);
  if (!cur || !cur->next(st)) return "<" + st.text + ">";
  return cur->text(0);
}

// The same small company in any backend: policy, tax table, three employees.
void company(Connection& db) {
  ASSERT_TRUE(createSchema(db).ok());
  exec(db, "INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES ('RT01', 'RETENCION')");
  exec(db, "INSERT INTO ESSO (TABLA, CLAVE, VALOR) VALUES ('UVT', '2026', ?)",
       {Param::of(52374.0)});
  exec(db,
       "INSERT INTO PRF (CLASE_TIMP, VRB_SLD, N_VAR_TRAB, PRC_OBL, EXN_SEM) "
       "VALUES ('T1', 0, 0, 30, 25)");
  exec(db,
       "INSERT INTO VSY (SAL_MIN_LEGA, SAL_MIN_EMPR, SAL_MIN_CONV, PORC_SAL_INT, REL_SALIN, "
       "EMPRESA) VALUES (1423500, 1423500, 1423500, 30, '2', 'EMPRESA')");
  exec(db, "INSERT INTO TNM (TIPO_NOMINA, NOMBRE) VALUES ('Q', 'QUINCENAL')");
  struct Row {
    double from;
    std::optional<double> to;
    double rate, sub, add;
  };
  for (const Row& t : {Row{0, 95, 0, 0, 0}, Row{95, 150, 19, 95, 0}, Row{150, 360, 28, 150, 10},
                       Row{360, 640, 33, 360, 69}, Row{640, 945, 35, 640, 162},
                       Row{945, 2300, 37, 945, 268}, Row{2300, std::nullopt, 39, 2300, 770}})
    exec(db,
         "INSERT INTO TIM (CLASE, DESDE, HASTA, TARIFA, DESCUENTO, ADICION) VALUES ('T1', ?, ?, ?, "
         "?, ?)",
         {Param::of(t.from), t.to ? Param::of(*t.to) : Param::null(), Param::of(t.rate),
          Param::of(t.sub), Param::of(t.add)});
  for (auto [name, value] :
       {std::pair{"RetSemDenB", "6"}, {"RetSemBas", "SALA"}, {"RetFechaCorte", "2026-03-31"}})
    exec(db, "INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES ('RT01', ?, ?)",
         {Param::of(name), Param::of(value)});
  exec(db, "INSERT INTO PAR (CONCEPTO, NOMBRE, VALOR) VALUES ('*', 'RetDebug', '1')");
  exec(db, "INSERT INTO AGR (AGRUPACION, CONCEPTO, FACTOR) VALUES ('SALA', '001', 1)");
  exec(db, "INSERT INTO AGR (AGRUPACION, CONCEPTO, FACTOR) VALUES ('SALA', '900', -1)");
  exec(db, "INSERT INTO AGR (AGRUPACION, CONCEPTO) VALUES ('AUSE', '050')");
  const char* employees[][3] = {{"E1", "2020-01-01", "12500000"},
                                {"O'B", "2025-09-01", "4800000"},
                                {"E3", "2026-02-15", "31000000.55"}};
  for (auto& e : employees) {
    exec(db,
         "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, PROCEDIMTO, PORC_RET, "
         "TIPO_NOMINA, CLAVE_ACUM, COD_AUX, REL_LABORAL, FACT_PREST, ESTADO, IND_P_LIQ) "
         "VALUES (?, 'PEREZ', 'ANA', ?, '2', 0, 'Q', '1', '', '1', 0, ' ', '1')",
         {Param::of(e[0]), Param::of(e[1])});
    for (const char* month : {"01", "02", "03", "04", "05", "06"})
      exec(db, "INSERT INTO ACU (EMPLEADO, CONCEPTO, FECHA, VALOR) VALUES (?, '001', ?, ?)",
           {Param::of(e[0]), Param::of(std::string("2026-") + month + "-15"),
            Param::of(textToReal(e[2]))});
    exec(db,
         "INSERT INTO ACU (EMPLEADO, CONCEPTO, FECHA, VALOR) VALUES (?, '900', '2026-04-30', "
         "1000.10)",
         {Param::of(e[0])});
  }
  exec(db,
       "INSERT INTO AUS (EMPLEADO, CONCEPTO, F_INICIO, F_FIN, DIAS, TIPO) "
       "VALUES ('E1', '050', '2025-12-28', '2026-01-06', 8, 'M')");
  exec(db, "INSERT INTO VTR (EMPLEADO, NUMERO, VALOR) VALUES ('E1', 7, 250000)");
  exec(db,
       "INSERT INTO EMR (EMPLEADO, F_ANTIGUEDAD, F_RETIRO) VALUES ('E1', '2010-01-01', "
       "'2012-06-30')");
}

// What the library and the data module answer over a database, as text.
std::vector<std::string> answers(Connection& db) {
  std::vector<std::string> out;
  srfs4::Run r;
  r.db = &db;
  attachHost(r);
  auto add = [&](const std::string& what, double v) { out.push_back(what + "=" + realText(v)); };
  r.EMP.EMPLEADO = padded("E1", 20);
  // (Each call is made before its results are read: the operands of + are
  // not evaluated in order.)
  bool ok = getEMP(r);
  out.push_back("getEMP=" + std::to_string(ok) + " " + std::to_string(r.EMP.F_ANTIGUEDAD) + " [" +
                r.EMP.Procedimto + "] [" + r.EMP.Tipo_Nomina + "]");
  out.push_back("VARCPTGEN=" + VARCPTGEN(r, "retfechacorte ", "No", "No", "RT01", 0, 1) + "," +
                VARCPTGEN(r, "RetDebug", "No", "No", "RT01", 0, 1));
  add("UVT", LEERESSO_P(r, "UVT", "2026"));
  O_CARGARACU(r, dayNumber(2026, 1, 1), dayNumber(2026, 6, 30), "1", r.EMP.EMPLEADO);
  add("SALPRO", O_SALPRO(r, "SALA", dayNumber(2026, 1, 1), dayNumber(2026, 6, 30)));
  add("SALPRO2", O_SALPRO(r, "SALA", dayNumber(2026, 4, 1), dayNumber(2026, 4, 30)));
  add("REVAPE", O_REVAPE(r, "AUSE", dayNumber(2026, 1, 3), dayNumber(2026, 6, 30), "M", 0));
  add("VTR", LEERVRBTRB(r, 7));
  for (double v : {0.0, 95.0, 150.0, 150.01, 5000.0}) {
    int found = O_TABIMP(r, "T1", v);
    out.push_back("TABIMP " + realText(v) + "=" + std::to_string(found) + " " +
                  realText(r.TIM.TARIFA) + " " + realText(r.TIM.ADICION));
  }
  setSql(r, Table::EMR,
         "SELECT * FROM EMR  WHERE  EMR.EMPLEADO = " + FNSQLFMT(r, "E1") +
             " ORDER BY EMR.F_ANTIGUEDAD");
  ok = fetchNext(r, Table::EMR);
  out.push_back("EMR=" + std::to_string(ok) + " " + std::to_string(r.EMR.F_Antiguedad) + " " +
                std::to_string(r.EMR.F_Retiro));
  setSql(r, Table::EMP,
         "SELECT EMP.EMPLEADO FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.EMPLEADO = " +
             FNSQLFMT(r, "O'B"));
  ok = fetchNext(r, Table::EMP);
  out.push_back("EMP=" + std::to_string(ok) + " " + clip(r.EMP.EMPLEADO));
  r.EMP.EMPLEADO = padded("E1", 20);
  r.EMP.Porc_Ret = 12.34;
  r.EMP.Procedimto = "2";
  ok = putEMPResult(r);
  out.push_back("put=" + std::to_string(ok));
  finishWrites(r);
  out.push_back("stored=" + scalar(db, "SELECT PORC_RET FROM EMP WHERE EMPLEADO = 'E1'"));
  return out;
}

// No server needed: the passwords of connection strings are hidden in any text.
TEST(HostPostgresText, PasswordsAreHiddenInMessages) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://ana:s3cret@db.example:5432/pay", "postgresql://ana:****@db.example:5432/pay"},
      {"cannot open the database postgres://ana:p%40ss@/pay?host=/tmp/x: refused",
       "cannot open the database postgres://ana:****@/pay?host=/tmp/x: refused"},
      {"POSTGRESQL://ana:x@h/d", "POSTGRESQL://ana:****@h/d"},
      {"postgresql://ana@h/d", "postgresql://ana@h/d"},
      {"postgresql://h:5432/d", "postgresql://h:5432/d"},
      {"host=/tmp/x user=ana password=s3cret dbname=pay",
       "host=/tmp/x user=ana password=**** dbname=pay"},
      {"password = 'my s3cret' dbname=pay", "password = **** dbname=pay"},
      {"password='it\\'s' user=ana", "password=**** user=ana"},
      {"postgresql:///pay?user=ana&password=s3cret&sslmode=disable",
       "postgresql:///pay?user=ana&password=****&sslmode=disable"},
      {"PASSWORD=x", "PASSWORD=****"},
      {"a password is needed; mypassword=1 stays", "a password is needed; mypassword=1 stays"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(hidePasswords(c.text), c.shown) << c.text;
}

// Options of the connection string (a search_path, for one) hold for the
// selections' session as for the writes': both see the same tables.
TEST(HostPostgres, ConnectionOptionsHoldForReadsAndWrites) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  Connection& db = *pg.db();
  ASSERT_TRUE(createSchema(db).ok());
  exec(db, "CREATE SCHEMA other");
  exec(db, "CREATE TABLE other.CPT (CONCEPTO VARCHAR(60), NOMBRE TEXT)");
  exec(db, "INSERT INTO other.CPT VALUES ('OTHER', 'from the other schema')");
  exec(db, "INSERT INTO CPT VALUES ('PUBLIC', 'from public')");
  Status st;
  auto other = openDatabase(pg.conninfo() + " options='-c search_path=other'", false, st);
  ASSERT_NE(other, nullptr) << st.text;
  EXPECT_EQ(scalar(*other, "SELECT CONCEPTO FROM CPT"), "OTHER") << "a selection on its own";
  ASSERT_TRUE(other->begin().ok());
  ASSERT_TRUE(other->execute("INSERT INTO CPT VALUES ('NEW', 'x')").ok());
  EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM CPT"), "2") << "inside the write transaction";
  ASSERT_TRUE(other->commit().ok());
  EXPECT_EQ(scalar(*other, "SELECT COUNT(*) FROM CPT"), "2");
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM CPT"), "1");
  // And the selections' session stays read-only.
  EXPECT_EQ(scalar(*other, "SELECT current_setting('default_transaction_read_only')"), "on");
}

// FNSQLFMT's literals read back as the very text, whatever it holds.
TEST(HostPostgres, LiteralsAreExact) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  Connection& db = *pg.db();
  // A server or user default must not change what a literal means.
  const std::string name = scalar(db, "SELECT current_database()");
  exec(db, "ALTER DATABASE " + name + " SET standard_conforming_strings = off");
  exec(db, "ALTER DATABASE " + name + " SET client_encoding = 'LATIN1'");
  Status st;
  auto fresh = openDatabase(pg.conninfo(), false, st);
  ASSERT_NE(fresh, nullptr) << st.text;
  EXPECT_EQ(scalar(*fresh, "SELECT current_setting('standard_conforming_strings')"), "on");
  EXPECT_EQ(scalar(*fresh, "SELECT current_setting('client_encoding')"), "UTF8");
  for (std::string text :
       {std::string("O'Brien"), std::string("a\\b\\'c"), std::string("'; DROP TABLE EMP; --"),
        std::string("\\' OR 1=1 --"), std::string("ni\xc3\xb1o %_"), std::string("")}) {
    EXPECT_EQ(scalar(*fresh, "SELECT " + fresh->literal(text)), text) << text;
    srfs4::Run r;
    r.db = fresh.get();
    EXPECT_EQ(FNSQLFMT(r, text), fresh->literal(text));
  }
  EXPECT_EQ(fresh->literal(std::string("a\0b", 3)), "'ab'");
}

TEST(HostPostgres, SchemaIsCreatedAndChecked) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  Connection& db = *pg.db();
  EXPECT_EQ(db.backend(), "postgresql");
  ASSERT_TRUE(createSchema(db).ok());
  EXPECT_TRUE(createSchema(db).ok());
  EXPECT_TRUE(checkSchema(db).ok());
  exec(db, "DROP TABLE ACU");
  Status st = checkSchema(db);
  EXPECT_NE(st.text.find("no table ACU"), std::string::npos) << st.text;
}

TEST(HostPostgres, SameAnswersAsSqlite) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  testing::Fixture fx;
  // The fixture's database already has the tables; company() adds the rows.
  company(fx.db());
  company(*pg.db());
  std::vector<std::string> got = answers(*pg.db());
  EXPECT_EQ(got, answers(fx.db()));
  ASSERT_EQ(got.size(), 16u);
  EXPECT_EQ(got[0], "getEMP=1 " + std::to_string(dayNumber(2020, 1, 1)) + " [2] [Q    ]");
  EXPECT_EQ(got[12], "EMR=1 " + std::to_string(dayNumber(2010, 1, 1)) + " " +
                         std::to_string(dayNumber(2012, 6, 30)));
  EXPECT_EQ(got[13], "EMP=1 O'B");
}

TEST(HostPostgres, SelectionsCannotWriteOrChangeSettings) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  Connection& db = *pg.db();
  company(db);
  srfs4::Run r;
  r.db = &db;
  attachHost(r);
  const std::string base = "SELECT EMP.EMPLEADO FROM EMP WHERE EMP.ESTADO = ' ' AND ";
  for (int inTransaction = 0; inTransaction < 2; ++inTransaction) {
    if (inTransaction) {
      ASSERT_TRUE(addRRU(r, "a write opens the run's transaction"));
    }
    for (const char* filter :
         {"1=1; DELETE FROM EMP", "setval('rru_id_seq', 1000) > 0", "nextval('rru_id_seq') > 0"}) {
      setSql(r, Table::EMP, base + filter);
      EXPECT_FALSE(r.err.ok()) << filter;
    }
    // A setting changed by a function of the filter does not outlive the
    // statement (the reader's sessions stay read-only).
    const std::string before =
        scalar(db, "SELECT current_setting('default_transaction_read_only')");
    EXPECT_EQ(before, inTransaction ? "off" : "on");
    setSql(r, Table::EMP,
           base + "set_config('default_transaction_read_only', 'off', false) IS NOT NULL");
    EXPECT_EQ(scalar(db, "SELECT current_setting('default_transaction_read_only')"), before);
    // Large objects made by a filter are rolled back with the statement.
    setSql(r, Table::EMP, base + "lo_create(0) > 0");
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM pg_largeobject_metadata"), "0");
    Status st;
    EXPECT_EQ(db.select("DELETE FROM EMP RETURNING EMPLEADO", {}, st), nullptr);
    EXPECT_EQ(db.select("SHOW search_path", {}, st), nullptr);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM EMP"), "3");
  }
  finishWrites(r);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM RRU"), "1");
  EXPECT_EQ(scalar(db, "SELECT MAX(ID) FROM RRU"), "1");
}

// The program's own statements are prepared once on the reader, where a
// run reads its batches, and planned at every run there: a plan kept from
// the first runs scans EMV whole once the run has filled it (a first run
// over 100,000 employees took 15 s instead of 6). Inside the transaction
// they are parsed each time, the writer keeping the plans of its writes.
TEST(HostPostgres, TheProgramsOwnStatementsArePreparedOnceOnTheReader) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  Connection& db = *pg.db();
  company(db);
  const std::string sql = "SELECT EMPLEADO FROM EMP WHERE EMPLEADO = ?";
  auto preparedCount = [&] {
    return scalar(db,
                  "SELECT COUNT(*) FROM pg_prepared_statements WHERE statement = "
                  "'SELECT EMPLEADO FROM EMP WHERE EMPLEADO = $1'");
  };
  for (int inTransaction = 0; inTransaction < 2; ++inTransaction) {
    SCOPED_TRACE(inTransaction ? "writer" : "reader");
    if (inTransaction) {
      ASSERT_TRUE(db.begin().ok());
    }
    for (const char* code : {"E1", "E2", "E1", "NONE"}) {
      Status st;
      auto cur = db.selectFixed(sql, {Param::of(std::string(code))}, st);
      ASSERT_NE(cur, nullptr) << st.text;
      while (cur->next(st)) {
      }
      EXPECT_TRUE(st.ok()) << st.text;
    }
    // select() asks the session the statements went to: the reader, then
    // inside the transaction the writer.
    EXPECT_EQ(preparedCount(), inTransaction ? "0" : "1");
    if (!inTransaction) {
      EXPECT_EQ(scalar(db, "SELECT current_setting('plan_cache_mode')"), "force_custom_plan");
    }
  }
  ASSERT_TRUE(db.rollback().ok());
}

// A session aside, where a run reads its next batches: one more backend on
// the server, not two; it reads what is committed (not the run's open
// transaction), with the connection's statement timeout, and cannot write.
TEST(HostPostgres, ASessionAsideIsOneReadOnlySession) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  Connection& db = *pg.db();
  company(db);
  ASSERT_TRUE(db.setStatementTimeout(std::chrono::seconds(7)).ok());
  const std::string sessions =
      "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()";
  const int before = std::stoi(scalar(db, sessions));
  Status st;
  std::unique_ptr<Connection> aside = db.openAside(st);
  ASSERT_NE(aside, nullptr) << st.text;
  EXPECT_EQ(std::stoi(scalar(db, sessions)), before + 1);
  ASSERT_TRUE(db.begin().ok());
  ASSERT_TRUE(db.execute("UPDATE EMP SET PORC_RET = 42").ok());
  auto cur =
      aside->selectFixed("SELECT COUNT(*) FROM EMP WHERE PORC_RET = ?", {Param::of(42.0)}, st);
  ASSERT_TRUE(cur && cur->next(st)) << st.text;
  EXPECT_EQ(cur->text(0), "0") << "the run's open transaction is not seen aside";
  ASSERT_TRUE(db.commit().ok());
  cur = aside->selectFixed("SELECT COUNT(*) FROM EMP WHERE PORC_RET = ?", {Param::of(42.0)}, st);
  ASSERT_TRUE(cur && cur->next(st)) << st.text;
  EXPECT_EQ(cur->text(0), "3");
  EXPECT_EQ(scalar(*aside, "SELECT current_setting('statement_timeout')"), "7s");
  EXPECT_FALSE(aside->execute("DELETE FROM EMP").ok());
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM EMP"), "3");
  aside.reset();
  // The server ends a closed session's backend a moment later.
  int after = 0;
  for (int wait = 0; wait < 100 && (after = std::stoi(scalar(db, sessions))) != before; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(after, before) << "closed with its connection";
}

// Statements sent ahead together answer the selections asked for after, in
// order; one asked out of order, or one that failed, leaves the rest to be
// asked one at a time, with the same answers.
TEST(HostPostgres, StatementsSentAheadAnswerAsAskedOneAtATime) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  Connection& db = *pg.db();
  company(db);
  const std::string byCode = "SELECT EMPLEADO FROM EMP WHERE EMPLEADO = ?";
  const std::string count = "SELECT COUNT(*) FROM EMP WHERE EMPLEADO <> ?";
  const std::string missing = "SELECT X FROM NO_SUCH_TABLE WHERE X = ?";
  auto ask = [&](const std::string& sql, const std::string& value) {
    Status st;
    auto cur = db.selectFixed(sql, {Param::of(value)}, st);
    if (!cur) return "failed: " + st.text;
    std::string out;
    while (cur->next(st)) out += clip(cur->text(0)) + " ";
    return st.ok() ? out : "failed: " + st.text;
  };
  struct Ask {
    std::string sql, value, answer;
  };
  const std::string e1 = clip(scalar(db, "SELECT MIN(EMPLEADO) FROM EMP"));
  struct Case {
    const char* id;
    std::vector<Connection::FixedSelect> sent;
    std::vector<Ask> asked;
  } cases[] = {
      {"asked in order",
       {{byCode, {Param::of(e1)}}, {count, {Param::of(e1)}}, {byCode, {Param::of("NONE")}}},
       {{byCode, e1, e1 + " "}, {count, e1, "2 "}, {byCode, "NONE", ""}}},
      {"another value asked",
       {{byCode, {Param::of(e1)}}, {count, {Param::of(e1)}}},
       {{byCode, "NONE", ""}, {count, e1, "2 "}}},
      {"one that fails, then the rest",
       {{byCode, {Param::of(e1)}}, {missing, {Param::of(1)}}, {count, {Param::of(e1)}}},
       {{byCode, e1, e1 + " "}, {missing, "1", "failed"}, {count, e1, "2 "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    db.expectFixed(c.sent);
    for (const Ask& a : c.asked) {
      const std::string got = ask(a.sql, a.value);
      if (a.answer == "failed") {
        EXPECT_EQ(got.rfind("failed: ", 0), 0u) << got;
        EXPECT_NE(upper(got).find("NO_SUCH_TABLE"), std::string::npos) << got;
      } else {
        EXPECT_EQ(got, a.answer);
      }
    }
  }
  // In the run's transaction nothing goes ahead: the selection sees the
  // writes made before it is asked for.
  ASSERT_TRUE(db.begin().ok());
  db.expectFixed({{count, {Param::of(e1)}}});
  ASSERT_TRUE(db.execute("DELETE FROM EMP WHERE EMPLEADO <> ?", {Param::of(e1)}).ok());
  EXPECT_EQ(ask(count, e1), "0 ");
  ASSERT_TRUE(db.rollback().ok());
}

TEST(HostPostgres, FailedWriteDoesNotSpoilTheBatch) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  Connection& db = *pg.db();
  company(db);
  srfs4::Run r;
  r.db = &db;
  attachHost(r);
  ASSERT_TRUE(addRRU(r, "before"));
  r.EMV = EMV_Record{padded("E1", 20), padded("SALUD", 20), "1", ""};
  ASSERT_TRUE(addEMV(r));
  EXPECT_TRUE(addEMV(r)) << "an add over an existing key updates it: " << r.err.text;
  EXPECT_FALSE(db.execute("INSERT INTO NOPE (X) VALUES (1)").ok());
  ASSERT_TRUE(addRRU(r, "after")) << r.err.text;
  r.EMP.EMPLEADO = padded("E1", 20);
  r.EMP.Porc_Ret = std::numeric_limits<double>::quiet_NaN();
  r.EMP.Procedimto = "2";
  EXPECT_FALSE(putEMPResult(r)) << "NaN never reaches the database";
  finishWrites(r);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM RRU"), "2");
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM EMV"), "1");
  EXPECT_EQ(scalar(db, "SELECT PORC_RET FROM EMP WHERE EMPLEADO = 'E1'"), "0");
  // Values that another program stored: non-finite numbers read as 0.
  exec(db,
       "INSERT INTO ESSO (TABLA, CLAVE, VALOR) VALUES ('X', 'INF', 'Infinity'), "
       "('X', 'MINF', '-Infinity'), ('X', 'NAN', 'NaN'), ('X', 'TINY', 4.9e-324)");
  Status rs;
  auto cur = db.select("SELECT CLAVE, VALOR FROM ESSO WHERE TABLA = 'X' ORDER BY CLAVE", {}, rs);
  std::vector<std::string> seen;
  while (cur && cur->next(rs)) seen.push_back(cur->text(0) + "=" + realText(cur->real(1)));
  EXPECT_EQ(seen,
            (std::vector<std::string>{"INF=0", "MINF=0", "NAN=0", "TINY=" + realText(4.9e-324)}));
  // Large and small numbers come back whole.
  exec(db, "UPDATE EMP SET PORC_RET = 1.5e20, FACT_PREST = 0.0000125 WHERE EMPLEADO = 'E1'");
  ASSERT_TRUE(getEMP(r));
  EXPECT_EQ(r.EMP.Porc_Ret, 1.5e20);
  EXPECT_EQ(r.EMP.Fact_Prest, 0.0000125);
}

// The whole procedure over both backends: the same percentages and the same
// export file.
TEST(HostPostgres, WholeRunMatchesSqlite) {
  PgDatabase pg;
  NEED_POSTGRES(pg);
  testing::Fixture fx;
  company(fx.db());
  company(*pg.db());
  auto runOn = [&](Connection& db, const std::string& folder) {
    fs::create_directories(folder);
    srfs4::Run r;
    r.db = &db;
    attachHost(r);
    RunSettings s;
    s.conceptCode = "RT01";
    s.from = dayNumber(2026, 1, 1);
    s.to = dayNumber(2026, 6, 30);
    s.user = "tester";
    s.outDir = folder;
    s.web = true;
    Status st = applySettings(r, s);
    EXPECT_TRUE(st.ok()) << st.text;
    SRFS4(r);
    finishWrites(r);
    std::ifstream in(r.exportPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<double> percents;
    for (const char* e : {"E1", "O'B", "E3"})
      percents.push_back(textToReal(
          scalar(db, std::string("SELECT PORC_RET FROM EMP WHERE EMPLEADO = ") + db.literal(e))));
    return std::make_pair(percents, text.str());
  };
  auto lite = runOn(fx.db(), fx.dir() + "/lite");
  auto post = runOn(*pg.db(), fx.dir() + "/pg");
  EXPECT_FALSE(lite.second.empty());
  EXPECT_EQ(post.first, lite.first);
  EXPECT_EQ(post.second, lite.second);
  EXPECT_EQ(scalar(*pg.db(), "SELECT COUNT(*) FROM RRU"),
            scalar(fx.db(), "SELECT COUNT(*) FROM RRU"));
}

}  // namespace
}  // namespace srfs4

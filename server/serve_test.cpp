// The HTTP API of srfs4 serve over the sample company: runs started, followed
// and read back; refused origins, hosts, tokens and input.
#include <httplib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>

#include "company/company_generator.h"
#include "company/sample_company.h"
#include "core/daynum.h"
#include "history/review.h"
#include "history/run_lock.h"
#include "history/run_record.h"
#include "host/connection.h"
#include "server/web_jobs.h"
#include "server/web_json.h"
#include "server/web_page_api.h"
#include "server/web_server.h"
#include "server/web_table.h"
#include "tests/export_text.h"
#include "tests/fixture.h"
#include "tests/workbook_check.h"

namespace srfs4::app {
namespace {

namespace fs = std::filesystem;
using srfs4::testing::exportColumn;

// A server over a database, serving on a thread of its own while it lives.
class TestServer {
 public:
  TestServer(const std::string& db, const std::string& out, const std::string& token = "",
             const std::string& listen = "127.0.0.1:0", HttpLimits limits = {},
             Lang lang = Lang::english(), std::vector<AccessToken> people = {})
      : server_(ServeOptions{db, listen, out, token, limits, lang, std::move(people), TimeZone::utc()}) {
    error_ = server_.bind();
    if (error_.empty()) thread_ = std::thread([this]() { server_.serve(); });
  }
  ~TestServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  const std::string& error() const { return error_; }
  int port() const { return server_.port(); }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port()); }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port());
    c.set_read_timeout(30, 0);
    return c;
  }

 private:
  WebServer server_;
  std::string error_;
  std::thread thread_;
};

// A raw TCP connection to the server from a chosen loopback address (all of
// 127.0.0.0/8 is this machine), for clients that misbehave.
class RawClient {
 public:
  RawClient(int port, const std::string& from) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &a.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    connected_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // True when the server has closed the connection or sent something
  // (without waiting).
  bool heardFrom() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  // What the server sends until it closes the connection (`closed`) or
  // `seconds` pass; `trickle` is sent one byte at a time meanwhile.
  std::string readUntilClosed(int seconds, bool& closed, const std::string& trickle = "") {
    std::string text;
    closed = false;
    std::size_t next = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (next < trickle.size() && ::send(fd_, &trickle[next++], 1, MSG_NOSIGNAL) != 1) {
        closed = true;
        break;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, trickle.empty() ? 200 : 300) <= 0) continue;
      char buf[4096];
      ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) {
        closed = true;
        break;
      }
      text.append(buf, static_cast<std::size_t>(r));
    }
    return text;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
  httplib::Params p;
  for (const auto& [k, v] : fields) p.emplace(k, v);
  return httplib::detail::params_to_query_str(p);
}

// The text value of "name":"..." in a JSON text (simple values only).
std::string jsonText(const std::string& json, const std::string& name) {
  std::string key = "\"" + name + "\":\"";
  std::size_t at = json.find(key);
  if (at == std::string::npos) return "<absent>";
  at += key.size();
  std::string out;
  for (std::size_t i = at; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] == '\\' && i + 1 < json.size()) ++i;
    out += json[i];
  }
  return out;
}

std::string jsonNumber(const std::string& json, const std::string& name) {
  std::string key = "\"" + name + "\":";
  std::size_t at = json.find(key);
  if (at == std::string::npos) return "<absent>";
  at += key.size();
  std::size_t end = json.find_first_of(",}", at);
  return json.substr(at, end - at);
}

class ServeApiRun : public ::testing::Test {
 protected:
  void SetUp() override {
    SamplePeriod p = samplePeriod();
    ASSERT_TRUE(buildSampleCompany(f.db(), p.from, p.to).ok());
    from = isoDate(p.from);
    to = isoDate(p.to);
    out = f.dir() + "/web";
    fs::create_directories(out);
  }

  httplib::Result post(httplib::Client& c, const std::string& path, const std::string& body,
                       const std::string& origin) {
    httplib::Headers h;
    if (!origin.empty()) h.emplace("Origin", origin);
    return c.Post(path.c_str(), h, body, "application/x-www-form-urlencoded");
  }

  // Starts a run from the server's own origin; returns its id ("" on refusal).
  std::string start(TestServer& s, const std::string& employees = "", const std::string& year = "",
                    const std::string& fromDay = "-", const std::string& toDay = "-") {
    httplib::Client c = s.client();
    auto res = post(c, "/api/runs",
                    form({{"concept", kSampleConcept},
                          {"from", fromDay == "-" ? from : fromDay},
                          {"to", toDay == "-" ? to : toDay},
                          {"year", year},
                          {"employees", employees},
                          // Runs of the same semester, one after another.
                          {"again", "1"}}),
                    s.origin());
    if (!res) {
      ADD_FAILURE() << "no answer";
      return {};
    }
    EXPECT_EQ(res->status, 202) << res->body;
    return res->status == 202 ? jsonText(res->body, "id") : std::string();
  }

  // Polls the run until it is no longer running; returns its last state.
  std::string wait(TestServer& s, const std::string& id) {
    httplib::Client c = s.client();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      auto res = c.Get(("/api/runs/" + id).c_str());
      if (!res || res->status != 200) {
        ADD_FAILURE() << "status of run " << id << " not readable";
        return {};
      }
      std::string state = jsonText(res->body, "state");
      if (state != "running" && state != "queued") return res->body;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "run " << id << " did not end";
    return {};
  }

  // Every employee's stored percentage, two decimals, in code order.
  std::string storedPercentages() {
    Status st;
    std::string all;
    auto cur = f.db().select("SELECT EMPLEADO, PORC_RET FROM EMP ORDER BY EMPLEADO", {}, st);
    while (cur && cur->next(st)) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", cur->real(1));
      all += cur->text(0) + "=" + text + " ";
    }
    EXPECT_TRUE(st.ok()) << st.text;
    return all;
  }

  std::size_t runFolders() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(out))
      n += e.path().filename().string().rfind("run-", 0) == 0;
    return n;
  }

  testing::Fixture f;
  std::string from, to, out;
};

TEST_F(ServeApiRun, RunIsStartedFollowedAndReadBack) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();

  auto home = c.Get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
  EXPECT_NE(home->body.find("<form id=\"run-form\""), std::string::npos);
  auto concepts = c.Get("/api/concepts");
  ASSERT_TRUE(concepts);
  EXPECT_NE(concepts->body.find(std::string("\"code\":\"") + kSampleConcept + "\""),
            std::string::npos);

  std::string id = start(s);
  ASSERT_EQ(id.size(), 16u);
  std::string status = wait(s, id);
  ASSERT_EQ(jsonText(status, "state"), "done") << status;
  EXPECT_EQ(jsonNumber(status, "periodError"), "false");
  // The short answer of what changes, for the page's polling while the
  // report is drawn; a run nobody knows is not found.
  auto progress = c.Get(("/api/runs/" + id + "/progress").c_str());
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->status, 200);
  EXPECT_EQ(progress->body, R"({"id":")" + id + R"(","state":"done","resultsReady":true})");
  auto unknownRun = c.Get("/api/runs/0123456789abcdef/progress");
  ASSERT_TRUE(unknownRun);
  EXPECT_EQ(unknownRun->status, 404);

  // Every employee of the selection was processed, and the progress lines said so.
  std::string total = jsonNumber(status, "total");
  EXPECT_EQ(jsonNumber(status, "processed"), total);
  EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM RRUI WHERE LINEA LIKE ' Procesando el Empleado %'"),
            total);
  EXPECT_GT(std::stol(total), 40);
  long calculated = std::stol(jsonNumber(status, "calculated"));
  EXPECT_GT(calculated, 40);

  // The export download is the run's file; the table holds its lines, and the
  // new percentage of each line is the one stored in the employee record.
  auto exported = c.Get(("/api/runs/" + id + "/export").c_str());
  ASSERT_TRUE(exported);
  ASSERT_EQ(exported->status, 200);
  EXPECT_NE(exported->get_header_value("Content-Disposition").find("attachment"),
            std::string::npos);
  std::string file = f.dir() + "/downloaded.txt";
  std::ofstream(file, std::ios::binary) << exported->body;
  // HEAD tells the same download's headers without its body; OPTIONS the
  // methods the server takes.
  auto head = c.Head(("/api/runs/" + id + "/export").c_str());
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(exported->body.size()));
  EXPECT_EQ(head->body, "");
  auto options = c.Options("/api/concepts");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->status, 200);
  EXPECT_EQ(options->get_header_value("Allow"), "GET, HEAD, POST, OPTIONS");
  ExportTable t = readExportTable(file);
  ASSERT_EQ(t.titles.size(), 25u);
  EXPECT_EQ(t.titles[4], "PORC ANTERIOR");
  EXPECT_EQ(t.titles[5], "PORC ACTUAL");
  ASSERT_EQ(static_cast<long>(t.rows.size()), calculated);
  EXPECT_EQ(jsonNumber(status, "rowCount"), std::to_string(calculated));
  EXPECT_EQ(jsonNumber(status, "rowsReady"), "true");
  // The page is told what each column holds and where the code and the two
  // percentages are, from the table of the export's columns.
  EXPECT_NE(status.find("\"columns\":[{\"title\":\"EMPLEADO\",\"kind\":\"code\","
                        "\"meaning\":\"employee code\"},"),
            std::string::npos)
      << status;
  EXPECT_NE(status.find("{\"title\":\"PORC ACTUAL\",\"kind\":\"percent\","), std::string::npos);
  EXPECT_NE(status.find("{\"title\":\"F. ANTIGUEDAD\",\"kind\":\"date\","), std::string::npos);
  EXPECT_NE(status.find("\"positions\":{\"employee\":0,\"before\":4,\"after\":5}"),
            std::string::npos)
      << status;
  EXPECT_EQ(jsonText(status, "export"), "/api/runs/" + id + "/export");
  auto page = c.Get(("/api/runs/" + id + "/rows?limit=1000").c_str());
  ASSERT_TRUE(page && page->status == 200);
  bool longNameShown = false;
  for (const auto& row : t.rows) {
    // The page's rows are the export's, but for the name: the employee
    // record's in full, of which the export keeps the first 30 characters.
    const std::string name =
        f.scalar("SELECT TRIM(APELLIDOS) || ' ' || TRIM(NOMBRES) FROM EMP WHERE EMPLEADO = '" +
                 row[0] + "'");
    const std::size_t nameColumn = exportColumn("NOMBRE");
    EXPECT_EQ(name.rfind(row[nameColumn], 0), 0u) << row[0] << ": " << name;
    longNameShown = longNameShown || name.size() > row[nameColumn].size();
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < row.size(); ++i)
      cells.push_back(jsonString(i == nameColumn ? name : row[i]));
    EXPECT_NE(page->body.find(jsonArray(cells)), std::string::npos) << row[0];
    double stored = f.percentOf(row[0]);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", stored);
    EXPECT_EQ(row[exportColumn("PORC ACTUAL")], text) << row[0];
  }
  EXPECT_TRUE(longNameShown) << "the sample company has names longer than 30 characters";
  EXPECT_EQ(exported->body.substr(0, 9), "EMPLEADO|");
  EXPECT_NE(exported->body.find("\r\n"), std::string::npos);

  // The workbook download holds the same lines as numbers, under a fixed name.
  EXPECT_EQ(jsonText(status, "workbook"), "/api/runs/" + id + "/workbook");
  auto workbook = c.Get(("/api/runs/" + id + "/workbook").c_str());
  ASSERT_TRUE(workbook);
  ASSERT_EQ(workbook->status, 200);
  EXPECT_NE(workbook->get_header_value("Content-Disposition").find("SRFS4-" + id + ".xlsx"),
            std::string::npos);
  EXPECT_EQ(workbook->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  std::string book = f.dir() + "/downloaded.xlsx";
  std::ofstream(book, std::ios::binary) << workbook->body;
  EXPECT_EQ(static_cast<long>(srfs4::testing::checkWorkbookAgainstExport(book, file)), calculated);

  // An explanation of a calculated employee, from the own page only.
  const std::string first = t.rows.front()[0];
  auto explained = post(c, "/api/runs/" + id + "/explain", form({{"employee", first}}), s.origin());
  ASSERT_TRUE(explained);
  EXPECT_EQ(explained->status, 200) << explained->body;
  EXPECT_NE(explained->body.find("Explanation of employee " + first), std::string::npos);
  auto foreign =
      post(c, "/api/runs/" + id + "/explain", form({{"employee", first}}), "http://evil.example");
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  auto unknown =
      post(c, "/api/runs/" + id + "/explain", form({{"employee", "NOBODY"}}), s.origin());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
  // The support of that employee and the supports of all, as PDFs.
  auto support = c.Get(("/api/runs/" + id + "/support?employee=" + first).c_str());
  ASSERT_TRUE(support);
  ASSERT_EQ(support->status, 200) << support->body;
  EXPECT_EQ(support->body.substr(0, 5), "%PDF-");
  EXPECT_NE(support->get_header_value("Content-Disposition").find("soporte-" + first + ".pdf"),
            std::string::npos);
  auto supports = c.Get(("/api/runs/" + id + "/support").c_str());
  ASSERT_TRUE(supports);
  ASSERT_EQ(supports->status, 200) << supports->body;
  EXPECT_EQ(supports->body.substr(0, 5), "%PDF-");
  EXPECT_GT(supports->body.size(), support->body.size());
  auto nobody = c.Get(("/api/runs/" + id + "/support?employee=NOBODY").c_str());
  ASSERT_TRUE(nobody);
  EXPECT_EQ(nobody->status, 404);
  // A code that is not UTF-8 names no employee of the run's figures.
  auto notUtf8 = c.Get(("/api/runs/" + id + "/support?employee=E%FF01").c_str());
  ASSERT_TRUE(notUtf8);
  EXPECT_EQ(notUtf8->status, 404) << notUtf8->body;
  // The notices: every letter in one PDF, one PDF each in a zip file (one
  // entry an employee whose percentage the run stored), the workbook.
  const std::string storedCount = f.scalar(
      "SELECT COUNT(*) FROM SRFS4_CHANGE WHERE RECORD_WRITTEN = 1 AND RUN_ID = " +
      jsonNumber(status, "historyId"));
  for (const auto& [kind, start, type] :
       {std::tuple{"pdf", "%PDF-", "application/pdf"}, std::tuple{"zip", "PK", "application/zip"},
        std::tuple{"xlsx", "PK",
                   "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}}) {
    auto notices = c.Get(("/api/runs/" + id + "/notices?file=" + kind).c_str());
    ASSERT_TRUE(notices);
    ASSERT_EQ(notices->status, 200) << kind << " " << notices->body;
    EXPECT_EQ(notices->body.substr(0, std::string(start).size()), start) << kind;
    EXPECT_EQ(notices->get_header_value("Content-Type"), type);
    EXPECT_NE(notices->get_header_value("Content-Disposition")
                  .find("notices-run-" + jsonNumber(status, "historyId") + "." + kind),
              std::string::npos)
        << kind;
    if (std::string(kind) != "zip") continue;
    const std::string zip = f.dir() + "/notices.zip";
    std::ofstream(zip, std::ios::binary) << notices->body;
    FILE* list = popen(("unzip -Z1 '" + zip + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(list, nullptr);
    long entries = 0;
    char line[512];
    while (std::fgets(line, sizeof line, list) != nullptr)
      entries += std::string(line).rfind("notice-", 0) == 0 ? 1 : 0;
    pclose(list);
    EXPECT_EQ(std::to_string(entries), storedCount);
  }
  auto badKind = c.Get(("/api/runs/" + id + "/notices?file=exe").c_str());
  ASSERT_TRUE(badKind);
  EXPECT_EQ(badKind->status, 404);
  EXPECT_EQ(
      f.percentOf(first),
      std::stod(t.rows.front()[exportColumn("PORC ACTUAL")]));  // the explanation updated nothing
  // The explanation of an employee whose percentage the run changed shows the
  // percentage as it was before the run, not the one the run stored.
  bool changedShown = false;
  for (const auto& row : t.rows) {
    if (row[exportColumn("PORC ANTERIOR")] == row[exportColumn("PORC ACTUAL")]) continue;
    changedShown = true;
    auto changed =
        post(c, "/api/runs/" + id + "/explain", form({{"employee", row[0]}}), s.origin());
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->status, 200) << changed->body;
    EXPECT_NE(changed->body.find("(previous " + row[4] + " %)"), std::string::npos)
        << row[0] << " " << row[4] << "\n"
        << changed->body.substr(0, 600);
    break;
  }
  EXPECT_TRUE(changedShown) << "the sample run changes some employee's percentage";

  // The run's log lines, and no printed report for a web run.
  auto log = c.Get(("/api/runs/" + id + "/log").c_str());
  ASSERT_TRUE(log);
  EXPECT_NE(log->body.find("  iniciando "), std::string::npos);
  // The report the web run did not print, drawn from its results after it.
  EXPECT_EQ(jsonText(status, "report"), "/api/runs/" + id + "/report");
  auto pdf = c.Get(("/api/runs/" + id + "/report").c_str());
  ASSERT_TRUE(pdf);
  ASSERT_EQ(pdf->status, 200);
  EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
  EXPECT_NE(pdf->get_header_value("Content-Disposition").find("SRFS4-" + id + ".pdf"),
            std::string::npos);
  EXPECT_EQ(pdf->body.substr(0, 5), "%PDF-");
  std::string pdfFile = f.dir() + "/downloaded.pdf";
  std::ofstream(pdfFile, std::ios::binary) << pdf->body;
  std::string cmd = "pdftotext -layout '" + pdfFile + "' - 2>/dev/null";
  std::string text;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
  }
  if (!text.empty()) {
    EXPECT_NE(text.find(first), std::string::npos);
    EXPECT_NE(text.find("Totales"), std::string::npos);
    EXPECT_NE(text.find("Resumen de la ejecución"), std::string::npos);
  }
}

TEST_F(ServeApiRun, TwoRunsAtOnceOverDifferentEmployees) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  std::string a = start(s, "E0001, E0002");
  std::string b = start(s, "E0003\nE0004\nE0005");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  std::string sa = wait(s, a), sb = wait(s, b);
  ASSERT_EQ(jsonText(sa, "state"), "done") << sa;
  ASSERT_EQ(jsonText(sb, "state"), "done") << sb;
  EXPECT_EQ(jsonNumber(sa, "total"), "2");
  EXPECT_EQ(jsonNumber(sb, "total"), "3");
  EXPECT_EQ(jsonNumber(sa, "processed"), "2");
  EXPECT_EQ(jsonNumber(sb, "processed"), "3");
  // Each run's rows are its own employees'.
  httplib::Client c = s.client();
  auto ra = c.Get(("/api/runs/" + a + "/rows").c_str());
  auto rb = c.Get(("/api/runs/" + b + "/rows").c_str());
  ASSERT_TRUE(ra && rb);
  EXPECT_NE(ra->body.find("[\"E0001\","), std::string::npos);
  EXPECT_EQ(ra->body.find("[\"E0003\","), std::string::npos);
  EXPECT_NE(rb->body.find("[\"E0005\","), std::string::npos);
  EXPECT_EQ(rb->body.find("[\"E0002\","), std::string::npos);
  // Each run wrote its own export file in its own folder.
  EXPECT_TRUE(fs::exists(out + "/run-" + a + "/SRFS4web.txt"));
  EXPECT_TRUE(fs::exists(out + "/run-" + b + "/SRFS4web.txt"));
}

// The server over a generated company of many employees (names, figures and
// so font sizes of every kind) instead of the sample one.
class ServeLargeApiRun : public ServeApiRun {
 protected:
  void SetUp() override {
    GeneratorOptions g;
    g.employees = 900;
    g.seed = 5;
    GeneratorSummary company;
    ASSERT_TRUE(generateCompany(f.db(), g, &company).ok());
    from = isoDate(company.periodFrom);
    to = isoDate(company.periodTo);
    out = f.dir() + "/web";
    fs::create_directories(out);
  }
};

// A run's report (on the run queue's thread) and the page's supports and
// notices (on the threads of their requests) drawn at once in one server:
// they take the server's one turn at Cairo's text in turn, and every one of
// them ends. A hang fails the test at its limit instead of holding ctest.
TEST_F(ServeLargeApiRun, AReportSupportsAndNoticesDrawnAtOnceAllEnd) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  const std::string first = start(s);
  ASSERT_FALSE(first.empty());
  const std::string done = wait(s, first);
  ASSERT_EQ(jsonText(done, "state"), "done") << done;

  struct Asked {
    std::string what;
    int status = 0;
  };
  auto results = std::make_shared<std::promise<std::vector<Asked>>>();
  std::future<std::vector<Asked>> ended = results->get_future();
  std::thread([this, &s, first, results] {
    std::vector<std::future<Asked>> asks;
    asks.push_back(std::async(std::launch::async, [&] {
      const std::string id = start(s);  // a second run: its report drawn as it ends
      const std::string state = id.empty() ? "" : jsonText(wait(s, id), "state");
      return Asked{"a run and its report", state == "done" ? 200 : 500};
    }));
    for (const char* path : {"/support", "/support", "/notices?file=pdf", "/notices?file=zip",
                             "/support", "/notices?file=pdf"})
      asks.push_back(std::async(std::launch::async, [&s, first, path] {
        httplib::Client c = s.client();
        c.set_read_timeout(300, 0);
        auto res = c.Get(("/api/runs/" + first + path).c_str());
        return Asked{path, res ? res->status : 0};
      }));
    std::vector<Asked> all;
    for (auto& a : asks) all.push_back(a.get());
    results->set_value(std::move(all));
  }).detach();
  if (ended.wait_for(std::chrono::seconds(300)) != std::future_status::ready) {
    std::fprintf(stderr, "the report, supports and notices drawn at once did not end\n");
    std::abort();  // the drawers hang: end the test process rather than ctest's wait
  }
  for (const Asked& a : ended.get()) EXPECT_EQ(a.status, 200) << a.what;
}

// A run that calculates nobody because of its period or its UVT is a failed
// run, with what the procedure told of it in the reader's words, from the
// run's figures (its log keeps its own); without a UVT the check stops it
// before it starts, and asked to run all the same it fails the same way.
TEST_F(ServeApiRun, PeriodAndUvtErrorsShowTheProceduresMessage) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");

  std::string noDate = wait(s, start(s, "", "", ""));  // no first day
  EXPECT_EQ(jsonText(noDate, "state"), "failed");
  EXPECT_EQ(jsonNumber(noDate, "periodError"), "true");
  EXPECT_EQ(jsonText(noDate, "failure"),
            "Nobody was calculated: the run stopped before its first employee (the period has no "
            "first or no last day); put that right and run it again.");
  EXPECT_NE(noDate.find("\"messages\":[\"The period has no first or no last day: the procedure "
                        "did not go on.\"]"),
            std::string::npos)
      << noDate;
  EXPECT_EQ(noDate.find("MAL DEFINIDAS"), std::string::npos) << "no log text: " << noDate;

  std::string refused = wait(s, start(s, "", "1990"));
  EXPECT_EQ(jsonText(refused, "state"), "failed");
  EXPECT_NE(refused.find("no UVT for 1990"), std::string::npos) << refused;
  EXPECT_EQ(jsonNumber(refused, "periodError"), "false") << "it was not made";

  httplib::Client c = s.client();
  auto res = post(c, "/api/runs",
                  form({{"concept", kSampleConcept},
                        {"from", from},
                        {"to", to},
                        {"year", "1990"},
                        {"force", "1"}}),
                  s.origin());
  ASSERT_TRUE(res && res->status == 202) << (res ? res->body : "no answer");
  std::string noUvt = wait(s, jsonText(res->body, "id"));
  EXPECT_EQ(jsonText(noUvt, "state"), "failed") << "--force does not make it a success";
  EXPECT_EQ(jsonNumber(noUvt, "periodError"), "true");
  EXPECT_EQ(jsonText(noUvt, "failure"),
            "Nobody was calculated: the run stopped before its first employee (the table ESSO has "
            "no UVT value for the year 1990); put that right and run it again.");
  EXPECT_NE(noUvt.find("\"messages\":[\"The table ESSO has no UVT value for the year 1990: the "
                       "procedure did not go on.\"]"),
            std::string::npos)
      << noUvt;
  EXPECT_EQ(noUvt.find("ValorUVT"), std::string::npos) << "no log text: " << noUvt;
  EXPECT_EQ(jsonNumber(noUvt, "calculated"), "0");

  // A selection that holds nobody is a run done, whose message says so; a
  // run that calculates its employees has none.
  std::string nobody = wait(s, start(s, "NADIE"));
  EXPECT_EQ(jsonText(nobody, "state"), "done") << nobody;
  EXPECT_NE(nobody.find("\"messages\":[\"No employee matches the selection (the active "
                        "employees, narrowed by the filter or the codes given): nobody was "
                        "calculated.\"]"),
            std::string::npos)
      << nobody;
  std::string some = wait(s, start(s, "E0001"));
  EXPECT_EQ(jsonText(some, "state"), "done") << some;
  EXPECT_NE(some.find("\"messages\":[]"), std::string::npos) << some;
}

// A set-up with errors: the page gets the findings and a failed run, and
// nothing is stored; asked to run all the same, the run is made.
TEST_F(ServeApiRun, SetupErrorsStopTheRunUnlessForced) {
  f.sql("DELETE FROM PAR WHERE NOMBRE = 'RetSemBas'");
  f.sql("DELETE FROM PAR WHERE NOMBRE = 'RetDed_STP'");
  const std::string before = storedPercentages();
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  std::string refused = wait(s, start(s));
  EXPECT_EQ(jsonText(refused, "state"), "failed") << refused;
  EXPECT_NE(jsonText(refused, "failure").find("The set-up has 1 error"), std::string::npos)
      << refused;
  EXPECT_NE(refused.find("\"severity\":\"error\",\"problem\":\"RetSemBas"), std::string::npos)
      << refused;
  EXPECT_NE(refused.find("\"severity\":\"warning\",\"problem\":\"RetDed_STP"), std::string::npos)
      << refused;
  EXPECT_EQ(storedPercentages(), before);

  httplib::Client c = s.client();
  auto res = post(c, "/api/runs",
                  form({{"concept", kSampleConcept}, {"from", from}, {"to", to}, {"force", "1"}}),
                  s.origin());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 202) << res->body;
  std::string forced = wait(s, jsonText(res->body, "id"));
  EXPECT_EQ(jsonText(forced, "state"), "done") << forced;
}

TEST_F(ServeApiRun, RefusesBadInputWithoutRunning) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  struct Case {
    std::string name, field, value, words;
  } cases[] = {
      {"impossible date", "from", "2025-13-01", "is not a date YYYY-MM-DD"},
      {"slashes", "to", "31/05/2026", "is not a date YYYY-MM-DD"},
      {"short date", "from", "2025-6-1", "is not a date YYYY-MM-DD"},
      {"date with SQL", "to", "2026-05-31' OR '1'='1", "is not a date YYYY-MM-DD"},
      {"year", "year", "26", "is not a four-digit year"},
      {"quote in a code", "employees", "E0001,E00'02", "holds a quote"},
      {"double quote", "employees", "E\"1", "holds a quote"},
      {"SQL in a code", "employees", "E1;DROP", "holds a '\\\\' or ';'"},
      {"long code", "employees", std::string(21, 'X'), "is longer than 20 characters"},
      // Bytes that are not UTF-8: refused here, not by the database (PostgreSQL
      // would answer with an error of its own).
      {"code not UTF-8", "employees",
       "E0001,E\xFF"
       "02",
       "'E\xEF\xBF\xBD"
       "02' is refused: it is not UTF-8 text"},
      {"code of a lone continuation byte", "employees", "E\x80",
       "is refused: it is not UTF-8 text"},
      {"code in Latin-1", "employees",
       "PE\xD1"
       "A",
       "is refused: it is not UTF-8 text"},
      {"concept not UTF-8", "concept", "RT\xFF",
       "The policy concept 'RT\xEF\xBF\xBD' is refused: it is not UTF-8 text."},
      {"unknown concept", "concept", "NOPE", "Unknown policy concept 'NOPE'"},
      {"no concept", "concept", "", "Choose the policy concept."},
  };
  httplib::Client c = s.client();
  for (const Case& k : cases) {
    std::vector<std::pair<std::string, std::string>> fields = {
        {"concept", kSampleConcept}, {"from", from}, {"to", to}, {"year", ""}, {"employees", ""}};
    for (auto& [name, value] : fields)
      if (name == k.field) value = k.value;
    auto res = post(c, "/api/runs", form(fields), s.origin());
    ASSERT_TRUE(res) << k.name;
    EXPECT_EQ(res->status, 400) << k.name;
    EXPECT_NE(res->body.find(k.words), std::string::npos) << k.name << ": " << res->body;
  }
  EXPECT_EQ(runFolders(), 0u);
  EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM RRU"), "0");
}

// The page and the answers to it speak the language of the request: the
// switch (?lang=, then its cookie), else the browser's Accept-Language.
TEST_F(ServeApiRun, PageAndMessagesSpeakTheRequestsLanguage) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  struct Case {
    std::string path, cookie, accept, lang, heading;
  } cases[] = {
      {"/", "", "es-CO,es;q=0.9,en;q=0.8", "es",
       "Recálculo semestral de la retención en la fuente"},
      {"/", "", "en-US,en;q=0.9", "en", "Semi-annual withholding recalculation"},
      {"/", "", "", "en", "Semi-annual withholding recalculation"},
      {"/", "srfs4_lang=en", "es-CO", "en", "Semi-annual withholding recalculation"},
      {"/?lang=es", "srfs4_lang=en", "en", "es",
       "Recálculo semestral de la retención en la fuente"},
  };
  for (const Case& k : cases) {
    httplib::Headers h;
    if (!k.cookie.empty()) h.emplace("Cookie", k.cookie);
    if (!k.accept.empty()) h.emplace("Accept-Language", k.accept);
    auto page = c.Get(k.path.c_str(), h);
    ASSERT_TRUE(page) << k.path;
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<html lang=\"" + k.lang + "\">"), std::string::npos) << k.path;
    EXPECT_NE(page->body.find("<h1>" + k.heading + "</h1>"), std::string::npos) << k.path;
    EXPECT_EQ(page->get_header_value("Content-Language"), k.lang);
    // The switch is kept for the requests that follow.
    EXPECT_EQ(page->get_header_value("Set-Cookie").rfind("srfs4_lang=" + k.lang + ";", 0) == 0,
              k.path == "/?lang=es")
        << page->get_header_value("Set-Cookie");
  }

  // A refusal, in the language of the page that asked.
  for (const auto& [header, value, words] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"Accept-Language", "es-CO,es", "no es una fecha AAAA-MM-DD"},
           {"Cookie", "srfs4_lang=es", "no es una fecha AAAA-MM-DD"},
           {"Accept-Language", "en", "is not a date YYYY-MM-DD"}}) {
    httplib::Headers h{{"Origin", s.origin()}, {header, value}};
    auto res = c.Post("/api/runs", h,
                      form({{"concept", kSampleConcept}, {"from", "2025-13-01"}, {"to", to}}),
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find(words), std::string::npos) << value << ": " << res->body;
  }
  EXPECT_EQ(runFolders(), 0u);
}

TEST_F(ServeApiRun, RefusesRunsFromOtherPagesAndOtherHosts) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  std::string body = form({{"concept", kSampleConcept}, {"from", from}, {"to", to}});
  for (const std::string& origin :
       {std::string(), std::string("http://evil.example"), std::string("null"),
        "http://127.0.0.1:" + std::to_string(s.port() + 1),
        "http://localhost:" + std::to_string(s.port())}) {
    auto res = post(c, "/api/runs", body, origin);
    ASSERT_TRUE(res) << origin;
    EXPECT_EQ(res->status, 403) << origin;
    EXPECT_NE(res->body.find("own page"), std::string::npos) << res->body;
  }
  // Every route that changes something is guarded alike, whatever it does:
  // from another page it is refused before its handler looks at anything
  // (an unknown run or history id included); a route asked with the wrong
  // method says which it takes.
  const std::string run = "/api/runs/0123456789abcdef";
  struct Route {
    std::string method, path;
    int status;
    std::string words;
  };
  for (const Route& r : std::vector<Route>{
           {"POST", "/api/runs", 403, "runs can only be started from this server's own page"},
           {"POST", run + "/explain", 403, "explanations can only be asked from this server's own page"},
           {"POST", "/api/history/12/undo", 403, "runs can only be undone from this server's own page"},
           {"GET", "/api/runs", 405, "takes POST only"},
           {"POST", "/api/concepts", 405, "takes GET only"},
           {"GET", "/api/history/12/undo", 405, "takes POST only"},
           {"GET", run + "/nothing", 404, "not found"},
           {"GET", "/api/history/x/undo", 404, "not found"}}) {
    httplib::Headers other{{"Origin", "http://evil.example"}};
    auto res = r.method == "POST" ? c.Post(r.path, other, body, "application/x-www-form-urlencoded")
                                  : c.Get(r.path, other);
    ASSERT_TRUE(res) << r.method << " " << r.path;
    EXPECT_EQ(res->status, r.status) << r.method << " " << r.path << ": " << res->body;
    EXPECT_NE(res->body.find(r.words), std::string::npos) << r.path << ": " << res->body;
    if (r.status == 405) {
      EXPECT_FALSE(res->get_header_value("Allow").empty()) << r.path;
    }
  }

  // A form posted as plain text is refused too, even from the own origin.
  httplib::Headers h{{"Origin", s.origin()}};
  auto plain = c.Post("/api/runs", h, body, "text/plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 415);

  // A name of another site pointing at the loopback address is not served.
  httplib::Headers foreign{{"Host", "evil.example:" + std::to_string(s.port())}};
  auto page = c.Get("/", foreign);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 403);
  EXPECT_EQ(runFolders(), 0u);
}

TEST_F(ServeApiRun, DownloadsOnlyByRunId) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  std::ofstream(out + "/secret.txt") << "not for the web";
  httplib::Client c = s.client();
  for (const char* path :
       {"/api/runs/0123456789abcdef/export", "/api/runs/../secret.txt",
        "/api/runs/0123456789abcdef/workbook", "/api/runs/0123456789abcdef/report", "/secret.txt",
        "/api/runs/0123456789abcdef/../../secret.txt", "/api/runs/run-0123/export",
        "/%2e%2e/secret.txt"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    EXPECT_EQ(res->body.find("not for the web"), std::string::npos) << path;
  }
}

TEST_F(ServeApiRun, TokenIsRequiredOffLoopbackAndOnEveryRequest) {
  // No token: only a loopback address is served.
  for (const char* listen : {"0.0.0.0:0", "192.168.1.10:8470", "[::]:0"}) {
    WebServer refused(ServeOptions{f.dbPath(), listen, out, "", {}, Lang::english(), {}, TimeZone::utc()});
    std::string error = refused.bind();
    EXPECT_NE(error.find("needs an access token"), std::string::npos) << listen << ": " << error;
  }

  const std::string token = "k3y-for-the-test-0123456789";
  TestServer s(f.dbPath(), out, token);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  auto none = c.Get("/api/concepts");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 401);
  EXPECT_EQ(none->body.find(token), std::string::npos);
  auto wrong = c.Get("/api/concepts", {{"Authorization", "Bearer " + token + "x"}});
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  auto bearer = c.Get("/api/concepts", {{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(bearer);
  EXPECT_EQ(bearer->status, 200);

  // Opening the page with the token leaves it in a cookie that later requests carry.
  auto open = c.Get(("/?token=" + token).c_str());
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 303);
  std::string cookie = open->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  auto withCookie = c.Get("/", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
  ASSERT_TRUE(withCookie);
  EXPECT_EQ(withCookie->status, 200);

  // A run without the token is refused, with it (and the own origin) it starts.
  std::string body =
      form({{"concept", kSampleConcept}, {"from", from}, {"to", to}, {"employees", "E0001"}});
  auto refused = post(c, "/api/runs", body, s.origin());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  httplib::Headers h{{"Origin", s.origin()}, {"Authorization", "Bearer " + token}};
  auto started = c.Post("/api/runs", h, body, "application/x-www-form-urlencoded");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->status, 202);
}

// Each analyst's own token opens the server, and the history records the
// person, never the token; a single shared token is recorded as such.
TEST_F(ServeApiRun, TheHistoryRecordsThePersonTheTokenBelongsTo) {
  const std::string ana = "token-of-ana-0123456789", luis = "token-of-luis-0123456789";
  const std::string shared = "one-token-for-everybody-01";
  auto runWith = [&](TestServer& s, const std::string& token) {
    httplib::Client c = s.client();
    httplib::Headers h{{"Origin", s.origin()}, {"Authorization", "Bearer " + token}};
    auto res = c.Post(
        "/api/runs", h,
        form({{"concept", kSampleConcept},
              {"from", from},
              {"to", to},
              {"employees", "E0001"},
              {"again", "1"}}),
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 202) << res->body;
    const std::string id = jsonText(res->body, "id");
    for (int i = 0; i < 1200; ++i) {
      auto state = c.Get(("/api/runs/" + id).c_str(), h);
      ASSERT_TRUE(state && state->status == 200);
      const std::string now = jsonText(state->body, "state");
      if (now != "running" && now != "queued") {
        EXPECT_EQ(now, "done") << state->body;
        // The page reads the run's id in the history and its summary.
        EXPECT_NE(jsonText(state->body, "historyId"), "null") << state->body;
        EXPECT_NE(state->body.find("\"summary\":{\"read\":1,\"calculated\":1,"), std::string::npos)
            << state->body;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "the run did not end";
  };
  {
    TestServer s(f.dbPath(), out, "", "127.0.0.1:0", {}, Lang::english(),
                 {{"ana", ana}, {"luis", luis}});
    ASSERT_EQ(s.error(), "");
    runWith(s, luis);
    runWith(s, ana);
  }
  {
    TestServer s(f.dbPath(), out, shared);
    ASSERT_EQ(s.error(), "");
    runWith(s, shared);
  }
  Status st;
  std::vector<history::RunRecord> runs = history::listRuns(f.db(), st);
  ASSERT_EQ(runs.size(), 3u) << st.text;
  EXPECT_EQ(runs[0].who.user, "luis");
  EXPECT_EQ(runs[1].who.user, "ana");
  EXPECT_EQ(runs[2].who.user, kSharedToken);
  for (const auto& run : runs) {
    EXPECT_EQ(run.who.origin, "web");
    EXPECT_EQ(run.kind, history::RunKind::Real);
    EXPECT_EQ(run.outcome, history::kDone);
  }
  // No token anywhere in the history.
  auto cur = f.db().select("SELECT * FROM SRFS4_RUN", {}, st);
  while (cur && cur->next(st))
    for (int c = 0; c < cur->columns(); ++c)
      for (const std::string& token : {ana, luis, shared})
        EXPECT_EQ(cur->text(c).find(token), std::string::npos) << cur->name(c);
}

// Roles from the token file, checked by the server on every route that
// changes something: a preparer simulates and submits, another person
// approves (the run stores exactly the simulation), a second approval and a
// second real run of the semester are refused.
TEST_F(ServeApiRun, RolesAreCheckedOnEveryRouteAndAnApprovalStoresTheSimulation) {
  const std::string ana = "token-of-ana-0123456789", luis = "token-of-luis-0123456789";
  const std::string root = "token-of-root-0123456789", pepe = "token-of-pepe-0123456789";
  TestServer s(f.dbPath(), out, "", "127.0.0.1:0", {}, Lang::english(),
               {{"ana", ana, Role::Preparer},
                {"luis", luis, Role::Approver},
                {"root", root, Role::Admin},
                {"pepe", pepe, Role::Any}});
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  auto as = [&](const std::string& token) {
    return httplib::Headers{{"Origin", s.origin()}, {"Authorization", "Bearer " + token}};
  };
  auto send = [&](const std::string& token, const std::string& path, const std::string& body) {
    auto res = c.Post(path.c_str(), as(token), body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res) << path;
    return res ? std::make_pair(res->status, res->body) : std::make_pair(0, std::string());
  };
  auto waitAs = [&](const std::string& token, const std::string& id) {
    for (int i = 0; i < 1200; ++i) {
      auto res = c.Get(("/api/runs/" + id).c_str(), as(token));
      if (!res || res->status != 200) return std::string();
      const std::string state = jsonText(res->body, "state");
      if (state != "running" && state != "queued") return res->body;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string();
  };
  const std::string runForm = form({{"concept", kSampleConcept}, {"from", from}, {"to", to}});
  const std::string simForm =
      form({{"concept", kSampleConcept}, {"from", from}, {"to", to}, {"simulate", "1"}});
  const std::string before = storedPercentages();

  // Every refusal of a role, before anything exists: 403 and nothing done.
  struct Refusal {
    const char* id;
    const std::string* token;
    std::string path, body;
  } refusals[] = {
      {"a preparer stores without approval", &ana, "/api/runs", runForm},
      {"a preparer approves", &ana, "/api/history/1/approve", ""},
      {"a preparer rejects", &ana, "/api/history/1/reject", ""},
      {"a preparer asks what approving would find", &ana, "/api/history/1/differences", ""},
      {"a preparer undoes", &ana, "/api/history/1/undo", ""},
      {"an approver simulates", &luis, "/api/runs", simForm},
      {"an approver stores", &luis, "/api/runs", runForm},
      {"an approver submits", &luis, "/api/history/1/submit", ""},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.id);
    auto [status, body] = send(*r.token, r.path, r.body);
    EXPECT_EQ(status, 403) << body;
    EXPECT_NE(body.find("may not"), std::string::npos) << body;
  }
  EXPECT_EQ(storedPercentages(), before);
  auto me = c.Get("/api/me", as(ana));
  ASSERT_TRUE(me);
  EXPECT_NE(me->body.find("\"person\":\"ana\",\"role\":\"preparer\",\"roles\":true"),
            std::string::npos)
      << me->body;

  // The preparer simulates and submits; she cannot approve it, nor can an
  // admin who is not another person.
  auto [simStatus, simBody] = send(ana, "/api/runs", simForm);
  ASSERT_EQ(simStatus, 202) << simBody;
  const std::string simulated = waitAs(ana, jsonText(simBody, "id"));
  ASSERT_EQ(jsonText(simulated, "state"), "done") << simulated;
  const std::string historyId = jsonNumber(simulated, "historyId");
  const std::string review = "/api/history/" + historyId;
  EXPECT_EQ(send(luis, review + "/approve", "").first, 409) << "not submitted yet";
  EXPECT_EQ(send(ana, review + "/submit", "").first, 200);
  EXPECT_EQ(send(ana, review + "/submit", "").first, 409) << "submitted once";
  EXPECT_EQ(send(ana, review + "/approve", "").first, 403) << "the role";
  auto history = c.Get("/api/history", as(luis));
  ASSERT_TRUE(history);
  EXPECT_NE(history->body.find("\"state\":\"submitted\""), std::string::npos);
  EXPECT_NE(history->body.find("\"mayDecide\":true"), std::string::npos);
  EXPECT_EQ(storedPercentages(), before);
  // Before approving, the approver sees the differences since the
  // simulation: none, the data are as simulated; the check stores nothing.
  auto [diffStatus, diffBody] = send(luis, review + "/differences", "");
  ASSERT_EQ(diffStatus, 200) << diffBody;
  EXPECT_EQ(jsonNumber(diffBody, "count"), "0") << diffBody;
  EXPECT_NE(jsonText(diffBody, "message").find("no differences since simulation " + historyId),
            std::string::npos)
      << diffBody;
  // One employee's payroll changed meanwhile: named with both percentages.
  f.sql("UPDATE ACU SET VALOR = VALOR * 2 WHERE EMPLEADO = 'E0003'");
  auto [changedStatus, changedBody] = send(luis, review + "/differences", "");
  f.sql("UPDATE ACU SET VALOR = VALOR / 2 WHERE EMPLEADO = 'E0003'");
  ASSERT_EQ(changedStatus, 200) << changedBody;
  EXPECT_EQ(jsonNumber(changedBody, "count"), "1") << changedBody;
  EXPECT_NE(changedBody.find("\"text\":\"E0003: simulated "), std::string::npos) << changedBody;
  EXPECT_EQ(storedPercentages(), before);

  // A comment that is not UTF-8 is refused before anything is run or recorded.
  auto [badStatus, badBody] =
      send(luis, review + "/approve", form({{"comment", "revisado\xFF"}, {"again", "1"}}));
  EXPECT_EQ(badStatus, 400) << badBody;
  EXPECT_NE(badBody.find("The comment is refused: it is not UTF-8 text."), std::string::npos)
      << badBody;
  EXPECT_EQ(storedPercentages(), before);

  // The approver approves with a comment: the run stores the simulation's percentages.
  auto [approveStatus, approveBody] =
      send(luis, review + "/approve", form({{"comment", "revisado"}, {"again", "1"}}));
  ASSERT_EQ(approveStatus, 202) << approveBody;
  const std::string approved = waitAs(luis, jsonText(approveBody, "id"));
  ASSERT_EQ(jsonText(approved, "state"), "done") << approved;
  EXPECT_EQ(jsonNumber(approved, "approves"), historyId);
  Status st;
  for (const history::PercentChange& ch :
       history::simulatedResults(f.db(), std::stoll(historyId), st)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", f.percentOf(ch.employee));
    EXPECT_EQ(text, ch.after.text()) << ch.employee;
  }
  std::vector<history::Review> reviews = history::reviewsOf(f.db(), std::stoll(historyId), st);
  ASSERT_EQ(reviews.size(), 2u);
  EXPECT_EQ(reviews[0].who.user, "ana");
  EXPECT_EQ(reviews[1].who.user, "luis");
  EXPECT_EQ(reviews[1].comment, "revisado");
  EXPECT_EQ(std::to_string(reviews[1].storedRun), jsonNumber(approved, "historyId"));

  // Approved once; the semester is stored: a real run is refused until asked again.
  auto [again, againBody] = send(root, review + "/approve", "");
  EXPECT_EQ(again, 409);
  EXPECT_NE(againBody.find("approved already by luis"), std::string::npos) << againBody;
  auto [realStatus, realBody] = send(root, "/api/runs", runForm);
  ASSERT_EQ(realStatus, 202) << realBody;
  const std::string refused = waitAs(root, jsonText(realBody, "id"));
  EXPECT_EQ(jsonText(refused, "state"), "failed");
  EXPECT_EQ(jsonNumber(refused, "semesterClosed"), "true");
  EXPECT_NE(jsonText(refused, "failure").find("was stored already by run " +
                                              jsonNumber(approved, "historyId") + " (luis"),
            std::string::npos)
      << refused;
}

// Only the runs whose rows were used last keep them in memory.
TEST(ServeTables, TheRunsUsedLastKeepTheirRows) {
  struct Case {
    const char* id;
    std::vector<std::string> uses;
    std::vector<std::string> letGo;  // by the last use
  } cases[] = {
      {"within the limit", {"a", "b", "c"}, {}},
      {"one more than the limit", {"a", "b", "c", "d"}, {"a"}},
      {"a run used again moves to the end", {"a", "b", "c", "a", "d"}, {"b"}},
      {"the same run again and again", {"a", "a", "a", "a"}, {}},
  };
  for (const Case& c : cases) {
    HeldTables held(3);
    std::vector<std::string> last;
    for (const std::string& id : c.uses) last = held.used(id);
    EXPECT_EQ(last, c.letGo) << c.id;
  }
  HeldTables held(2);
  held.used("a");
  held.used("b");
  held.forget("a");
  EXPECT_TRUE(held.used("c").empty()) << "a run forgotten holds nothing";
}

// More runs looked at than keep their rows: a run whose rows were let go
// reads them again from its export file when it is looked at again.
TEST_F(ServeApiRun, ARunLookedAtAgainReadsItsRowsAgain) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  std::vector<std::string> ids;
  for (int i = 0; i < WebRuns::kTablesHeld + 2; ++i) {
    ids.push_back(start(s, i % 2 ? "E0001" : "E0002"));
    ASSERT_EQ(jsonText(wait(s, ids.back()), "state"), "done");
    auto rows = c.Get(("/api/runs/" + ids.back() + "/rows").c_str());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->status, 200);
  }
  for (int i : {0, 1, 0}) {
    auto rows = c.Get(("/api/runs/" + ids[static_cast<std::size_t>(i)] + "/rows").c_str());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->status, 200) << i;
    EXPECT_NE(rows->body.find(i % 2 ? "[\"E0001\"," : "[\"E0002\","), std::string::npos)
        << rows->body;
    EXPECT_EQ(jsonNumber(rows->body, "total"), "1") << rows->body;
  }
}

// The server remembers the last runs only; the oldest finished ones go, and
// their folders with them.
TEST_F(ServeApiRun, ForgetsTheOldestFinishedRunsAndRemovesTheirFolders) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  std::vector<std::string> ids;
  for (int i = 0; i < WebRuns::kMaxKept + 3; ++i) {
    ids.push_back(start(s, "E0001"));
    ASSERT_EQ(jsonText(wait(s, ids.back()), "state"), "done");
  }
  httplib::Client c = s.client();
  // The page shows a run done before the server forgets the oldest runs and
  // removes their folders (right after it): the last of them is waited for.
  const std::string last = ids[2];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    auto res = c.Get(("/api/runs/" + last).c_str());
    if (res && res->status == 404 && !fs::exists(out + "/run-" + last)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (int i = 0; i < 3; ++i) {
    auto res = c.Get(("/api/runs/" + ids[i]).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << i;
    EXPECT_FALSE(fs::exists(out + "/run-" + ids[i])) << i;
  }
  for (std::size_t i = 3; i < ids.size(); ++i) {
    auto res = c.Get(("/api/runs/" + ids[i] + "/export").c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << i;
    EXPECT_TRUE(fs::exists(out + "/run-" + ids[i] + "/SRFS4web.txt")) << i;
  }
  EXPECT_EQ(runFolders(), static_cast<std::size_t>(WebRuns::kMaxKept));
}

// Folders of an earlier server: the newest are kept (up to the number of
// runs remembered), older ones removed; nothing else in --out is touched.
TEST_F(ServeApiRun, StartingRemovesTheOldestRunFoldersOfEarlierServers) {
  const auto now = fs::file_time_type::clock::now();
  std::vector<std::string> earlier;
  for (int i = 0; i < WebRuns::kMaxKept + 5; ++i) {
    char id[17];
    std::snprintf(id, sizeof id, "%016x", i);
    earlier.push_back(out + "/run-" + id);
    fs::create_directories(earlier.back());
    std::ofstream(earlier.back() + "/SRFS4web.txt") << "old\n";
    fs::last_write_time(earlier.back(), now - std::chrono::hours(1000 - i));  // higher i, newer
  }
  struct Kept {
    std::string name;
    bool folder;
  } others[] = {{"run-notarunid", true},
                {"run-0123456789ABCDEF", true},
                {"run-fedcba9876543210", false},
                {"exports", true}};
  for (const Kept& k : others) {
    if (k.folder)
      fs::create_directories(out + "/" + k.name);
    else
      std::ofstream(out + "/" + k.name) << "a file";
    fs::last_write_time(out + "/" + k.name, now - std::chrono::hours(5000));
  }
  fs::create_directory_symlink(earlier.front(), out + "/run-aaaaaaaaaaaaaaaa");

  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(fs::exists(earlier[i])) << earlier[i];
  for (std::size_t i = 5; i < earlier.size(); ++i)
    EXPECT_TRUE(fs::exists(earlier[i])) << earlier[i];
  for (const Kept& k : others) EXPECT_TRUE(fs::exists(out + "/" + k.name)) << k.name;
  EXPECT_TRUE(fs::is_symlink(out + "/run-aaaaaaaaaaaaaaaa"));

  // A new run's folder counts among those kept: the oldest earlier one goes.
  std::string id = start(s, "E0001");
  ASSERT_EQ(jsonText(wait(s, id), "state"), "done");
  EXPECT_TRUE(fs::exists(out + "/run-" + id + "/SRFS4web.txt"));
  EXPECT_FALSE(fs::exists(earlier[5]));
  EXPECT_TRUE(fs::exists(earlier[6]));
}

// Runs asked for at once over one database are made one after another, in
// order: the log holds each run's lines together, and they all finish.
TEST_F(ServeApiRun, RunsAskedAtOnceAreMadeOneAtATime) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  // Another writer holds the log table meanwhile, so that the first run
  // cannot end before the others are seen waiting.
  std::unique_ptr<Connection> other = f.connect();
  const bool pg = f.backend() == testing::Backend::Postgres;
  ASSERT_TRUE(other->execute(pg ? "BEGIN" : "BEGIN IMMEDIATE").ok());
  if (pg) {
    ASSERT_TRUE(other->execute("LOCK TABLE RRU IN EXCLUSIVE MODE").ok());
  }
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(start(s));
  for (const std::string& id : ids) ASSERT_FALSE(id.empty());

  // A run that waits its turn says so, and how many runs come before it.
  httplib::Client c = s.client();
  auto state = [&](const std::string& id, std::string& body) {
    auto res = c.Get(("/api/runs/" + id).c_str());
    body = res ? res->body : std::string();
    return res && res->status == 200 ? jsonText(body, "state") : std::string("?");
  };
  std::string body;
  for (int i = 0; i < 500 && state(ids[0], body) == "queued"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(state(ids[0], body), "running") << body;
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(state(ids[i], body), "queued") << i << ": " << body;
    EXPECT_EQ(jsonNumber(body, "waiting"), std::to_string(i)) << i;
  }
  ASSERT_TRUE(other->execute("COMMIT").ok());
  for (const std::string& id : ids) EXPECT_EQ(jsonText(wait(s, id), "state"), "done") << id;

  // The log: each run's first line, then its last line, four times over.
  std::string marks;
  for (const std::string& line : f.logLines()) {
    if (line.rfind("  iniciando ", 0) == 0) marks += 'B';
    if (line.rfind(" Concepto ", 0) == 0 && line.find(" LOC:HINI ") != std::string::npos)
      marks += 'E';
  }
  EXPECT_EQ(marks, "BEBEBEBE");
}

// An approval is a run of the queue: while another run holds the database
// it waits its turn, says how many runs come before it, and then stores the
// simulation. The same person cannot decide what they submitted, whatever
// their role.
TEST_F(ServeApiRun, AnApprovalWaitsInTheQueueBehindARun) {
  const std::string ana = "token-of-ana-0123456789", luis = "token-of-luis-0123456789";
  const std::string root = "token-of-root-0123456789";
  TestServer s(f.dbPath(), out, "", "127.0.0.1:0", {}, Lang::english(),
               {{"ana", ana, Role::Preparer},
                {"luis", luis, Role::Approver},
                {"root", root, Role::Admin}});
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  auto as = [&](const std::string& token) {
    return httplib::Headers{{"Origin", s.origin()}, {"Authorization", "Bearer " + token}};
  };
  auto send = [&](const std::string& token, const std::string& path, const std::string& body) {
    auto res = c.Post(path.c_str(), as(token), body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res) << path;
    return res ? std::make_pair(res->status, res->body) : std::make_pair(0, std::string());
  };
  auto stateOf = [&](const std::string& id, std::string& body) {
    auto res = c.Get(("/api/runs/" + id).c_str(), as(luis));
    body = res ? res->body : std::string();
    return res && res->status == 200 ? jsonText(body, "state") : std::string("?");
  };
  auto waitFor = [&](const std::string& id) {
    std::string body;
    for (int i = 0; i < 1200; ++i) {
      const std::string state = stateOf(id, body);
      if (state != "running" && state != "queued") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return body;
  };
  const std::string simForm =
      form({{"concept", kSampleConcept}, {"from", from}, {"to", to}, {"simulate", "1"}});
  auto simulated = [&](const std::string& token) {
    auto [status, body] = send(token, "/api/runs", simForm);
    EXPECT_EQ(status, 202) << body;
    return jsonNumber(waitFor(jsonText(body, "id")), "historyId");
  };

  // Four eyes: an admin who submitted a simulation may neither approve nor reject it.
  const std::string own = "/api/history/" + simulated(root);
  ASSERT_EQ(send(root, own + "/submit", "").first, 200);
  for (const char* decision : {"/approve", "/reject"}) {
    SCOPED_TRACE(decision);
    auto [status, body] = send(root, own + decision, "");
    EXPECT_EQ(status, 403) << body;
    EXPECT_NE(body.find("another person must approve or reject it"), std::string::npos) << body;
  }

  const std::string simId = simulated(ana);
  ASSERT_EQ(send(ana, "/api/history/" + simId + "/submit", "").first, 200);
  const std::string before = storedPercentages();

  // Another writer holds the log table, so that the next run cannot end.
  std::unique_ptr<Connection> other = f.connect();
  const bool pg = f.backend() == testing::Backend::Postgres;
  ASSERT_TRUE(other->execute(pg ? "BEGIN" : "BEGIN IMMEDIATE").ok());
  if (pg) {
    ASSERT_TRUE(other->execute("LOCK TABLE RRU IN EXCLUSIVE MODE").ok());
  }
  auto [busyStatus, busyBody] = send(ana, "/api/runs", simForm);
  ASSERT_EQ(busyStatus, 202) << busyBody;
  const std::string busy = jsonText(busyBody, "id");
  std::string body;
  for (int i = 0; i < 500 && stateOf(busy, body) == "queued"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(stateOf(busy, body), "running") << body;

  auto [approveStatus, approveBody] = send(luis, "/api/history/" + simId + "/approve", "");
  ASSERT_EQ(approveStatus, 202) << approveBody;
  const std::string approval = jsonText(approveBody, "id");
  EXPECT_EQ(stateOf(approval, body), "queued") << body;
  EXPECT_EQ(jsonNumber(body, "waiting"), "1") << body;
  EXPECT_EQ(storedPercentages(), before) << "nothing stored while it waits";

  ASSERT_TRUE(other->execute("COMMIT").ok());
  EXPECT_EQ(jsonText(waitFor(busy), "state"), "done");
  const std::string approved = waitFor(approval);
  ASSERT_EQ(jsonText(approved, "state"), "done") << approved;
  Status st;
  std::vector<history::Review> reviews = history::reviewsOf(f.db(), std::stoll(simId), st);
  ASSERT_EQ(reviews.size(), 2u) << st.text;
  EXPECT_EQ(reviews[1].who.user, "luis");
  EXPECT_EQ(std::to_string(reviews[1].storedRun), jsonNumber(approved, "historyId"));
  for (const history::PercentChange& ch : history::simulatedResults(f.db(), std::stoll(simId), st)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", f.percentOf(ch.employee));
    EXPECT_EQ(text, ch.after.text()) << ch.employee;
  }
}

// A second explanation of the same run and employee is the first one again:
// nothing is run or logged for it.
TEST_F(ServeApiRun, ExplanationIsMadeOncePerRunAndEmployee) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  std::string id = start(s, "E0001, E0002");
  ASSERT_EQ(jsonText(wait(s, id), "state"), "done");
  httplib::Client c = s.client();
  auto explain = [&](const std::string& employee) {
    auto res = post(c, "/api/runs/" + id + "/explain", form({{"employee", employee}}), s.origin());
    EXPECT_TRUE(res && res->status == 200) << employee;
    return res ? res->body : std::string();
  };
  const std::string before = f.scalar("SELECT COUNT(*) FROM RRU");
  std::string first = explain("E0001");
  const std::string afterFirst = f.scalar("SELECT COUNT(*) FROM RRU");
  EXPECT_GT(std::stol(afterFirst), std::stol(before));
  EXPECT_EQ(explain("E0001"), first);
  EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM RRU"), afterFirst);
  // Another employee is explained anew.
  EXPECT_NE(explain("E0002"), first);
  EXPECT_GT(std::stol(f.scalar("SELECT COUNT(*) FROM RRU")), std::stol(afterFirst));
}

// A list of 5,000 employee codes of 20 characters starts a run; a body over
// the server's limit and a longer list are refused in words.
TEST_F(ServeApiRun, BigListsOfEmployeesStartARun) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  std::string list = "E0001\nE0002";
  for (int i = 0; i < 4998; ++i) {
    char code[21];
    std::snprintf(code, sizeof code, "NOBODY%014d", i);
    list += "\n" + std::string(code);
  }
  std::string body =
      form({{"concept", kSampleConcept}, {"from", from}, {"to", to}, {"employees", list}});
  ASSERT_GT(body.size(), 100u * 1024);
  httplib::Client c = s.client();
  auto res = post(c, "/api/runs", body, s.origin());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 202) << res->body;
  std::string status = wait(s, jsonText(res->body, "id"));
  EXPECT_EQ(jsonText(status, "state"), "done") << jsonText(status, "failure");
  EXPECT_EQ(jsonNumber(status, "total"), "2");
  EXPECT_EQ(jsonNumber(status, "calculated"), "2");

  struct Case {
    std::string name, employees;
    int status;
    std::string words;
  } cases[] = {
      {"one code more", list + "\nE0003", 400, "names more than 5,000 employees"},
      {"a body over the limit", std::string(600 * 1024, 'E'), 413, "the request is too large (6"},
  };
  for (const Case& k : cases) {
    auto refused = post(
        c, "/api/runs",
        form({{"concept", kSampleConcept}, {"from", from}, {"to", to}, {"employees", k.employees}}),
        s.origin());
    ASSERT_TRUE(refused) << k.name;
    EXPECT_EQ(refused->status, k.status) << k.name;
    EXPECT_NE(refused->body.find(k.words), std::string::npos) << k.name << ": " << refused->body;
  }
}

// Slow and idle clients (200 connections from 20 loopback addresses, half
// of them in the middle of their headers) do not keep a request of the
// token's holder waiting.
TEST_F(ServeApiRun, SlowAndIdleClientsDoNotHoldUpOthers) {
  const std::string token = "k3y-for-the-test-0123456789";
  TestServer s(f.dbPath(), out, token);
  ASSERT_EQ(s.error(), "");
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<RawClient>(s.port(), "127.0.0." + std::to_string(2 + i % 20)));
    ASSERT_TRUE(slow.back()->connected()) << i;
    if (i % 2 == 0)
      slow.back()->send("GET /api/concepts HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n");
  }
  httplib::Client c("127.0.0.1", s.port());
  c.set_connection_timeout(5, 0);
  c.set_read_timeout(5, 0);  // far above what an answer takes, far below the slow clients' hold
  httplib::Headers bearer{{"Authorization", "Bearer " + token}};
  for (const char* path : {"/", "/api/concepts"}) {
    auto res = c.Get(path, bearer);
    ASSERT_TRUE(res) << path << ": " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200) << path;
  }
  // The slow ones were all held open meanwhile, not turned away.
  for (std::size_t i = 0; i < slow.size(); ++i) EXPECT_FALSE(slow[i]->heardFrom()) << i;
}

// A request must arrive whole within the deadline: an idle connection is
// closed, a request begun and not finished is told so and closed.
TEST_F(ServeApiRun, RequestsMustArriveWholeWithinTheDeadline) {
  HttpLimits limits;
  limits.requestSeconds = 1;
  TestServer s(f.dbPath(), out, "", "127.0.0.1:0", limits);
  ASSERT_EQ(s.error(), "");
  const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port()) + "\r\n";
  struct Case {
    std::string name, sent, trickle, words;
  } cases[] = {
      {"idle", "", "", ""},
      {"headers a byte at a time", "GET / HTTP/1.1\r\n" + host, std::string(100, 'X'), "408"},
      {"body never sent", "POST /api/runs HTTP/1.1\r\n" + host + "Content-Length: 50\r\n\r\n", "",
       "408"},
      {"half the body",
       "POST /api/runs HTTP/1.1\r\n" + host + "Content-Length: 50\r\n\r\nconcept=", "", "408"},
  };
  for (const Case& k : cases) {
    RawClient raw(s.port(), "127.0.0.1");
    ASSERT_TRUE(raw.connected()) << k.name;
    raw.send(k.sent);
    bool closed = false;
    std::string text = raw.readUntilClosed(10, closed, k.trickle);
    EXPECT_TRUE(closed) << k.name;
    if (k.words.empty()) {
      EXPECT_EQ(text, "") << k.name;
    } else {
      EXPECT_NE(text.find(k.words), std::string::npos) << k.name << ": " << text;
      EXPECT_NE(text.find("did not arrive whole within 1 seconds"), std::string::npos) << k.name;
    }
  }
  // A keep-alive connection serves one request after another meanwhile.
  httplib::Client c = s.client();
  for (int i = 0; i < 3; ++i) {
    auto res = c.Get("/app.css");
    ASSERT_TRUE(res) << i;
    EXPECT_EQ(res->status, 200) << i;
  }
}

// One client address holds a few served connections only; the others are
// refused in words, and other addresses are still served. A connection
// closed frees its place.
TEST_F(ServeApiRun, ConnectionsPerAddressAreCapped) {
  HttpLimits limits;
  limits.perAddress = 4;
  TestServer s(f.dbPath(), out, "", "127.0.0.1:0", limits);
  ASSERT_EQ(s.error(), "");
  const std::string keep = "GET /app.css HTTP/1.1\r\nHost: 127.0.0.1:" +
                           std::to_string(s.port()) + "\r\n\r\n";
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawClient>(s.port(), "127.0.0.7"));
    ASSERT_TRUE(held.back()->connected());
    held.back()->send(keep);  // served, and kept open
    bool closed = false;
    EXPECT_NE(held.back()->readUntilClosed(1, closed).find("200 OK"), std::string::npos) << i;
    EXPECT_FALSE(closed) << i;
  }
  RawClient extra(s.port(), "127.0.0.7");
  ASSERT_TRUE(extra.connected());
  extra.send(keep);
  bool closed = false;
  std::string text = extra.readUntilClosed(10, closed);
  EXPECT_TRUE(closed);
  EXPECT_NE(text.find("503"), std::string::npos) << text;
  EXPECT_NE(text.find("too many connections from your address (4 open)"), std::string::npos)
      << text;

  httplib::Client c = s.client();
  auto other = c.Get("/app.js");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  EXPECT_TRUE(other->get_header_value("Date").ends_with(" GMT")) << "every answer is dated";

  held.pop_back();
  const std::string get = "GET /app.css HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) +
                          "\r\nConnection: close\r\n\r\n";
  std::string answer;
  for (int attempt = 0; attempt < 50 && answer.find("200 OK") == std::string::npos; ++attempt) {
    RawClient again(s.port(), "127.0.0.7");
    again.send(get);
    answer = again.readUntilClosed(10, closed);
    if (answer.find("200 OK") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer;
}

// Connections that have not shown the token never take the place of one
// that does: neither clients without a token at the holder's own address
// (loopback, a NAT, the proxy in front) nor idle connections from many
// addresses at once, beyond every cap. They are dropped, oldest first, and
// those that stay idle are closed after their short deadline.
TEST_F(ServeApiRun, ClientsWithoutTheTokenNeverLockItsHolderOut) {
  const std::string token = "k3y-for-the-test-0123456789";
  HttpLimits limits;
  limits.requestSeconds = 60;  // the holder's own connections may idle long
  TestServer s(f.dbPath(), out, token, "127.0.0.1:0", limits);
  ASSERT_EQ(s.error(), "");
  httplib::Headers bearer{{"Authorization", "Bearer " + token}};
  auto holderIsAnswered = [&](const char* when) {
    httplib::Client c("127.0.0.1", s.port());
    c.set_connection_timeout(1, 0);
    c.set_read_timeout(1, 0);  // within a second, whatever the others hold
    auto res = c.Get("/api/concepts", bearer);
    ASSERT_TRUE(res) << when << ": " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200) << when;
  };

  struct Case {
    const char* name;
    int connections;
    int addresses;      // 127.0.0.1 first: the holder's own
    bool sendHalfHead;  // else idle
  };
  for (const Case& k : {Case{"idle at the holder's address", 60, 1, false},
                        Case{"headers begun at the holder's address", 60, 1, true},
                        Case{"idle over 40 addresses", 1100, 40, false}}) {
    std::vector<std::unique_ptr<RawClient>> others;
    for (int i = 0; i < k.connections; ++i) {
      others.push_back(
          std::make_unique<RawClient>(s.port(), "127.0.0." + std::to_string(1 + i % k.addresses)));
      ASSERT_TRUE(others.back()->connected()) << k.name << " " << i;
      if (k.sendHalfHead) others.back()->send("GET /api/concepts HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    holderIsAnswered(k.name);
    // Requests without the token from the holder's address meanwhile are
    // refused, and the holder is still answered after them.
    for (int i = 0; i < 19; ++i) {
      httplib::Client c("127.0.0.1", s.port());
      auto res = c.Get("/api/concepts");
      ASSERT_TRUE(res) << k.name;
      EXPECT_EQ(res->status, 401) << k.name;
    }
    holderIsAnswered(k.name);
  }

  // A pending connection that stays idle is closed after its short deadline.
  RawClient idle(s.port(), "127.0.0.9");
  ASSERT_TRUE(idle.connected());
  bool closed = false;
  idle.readUntilClosed(limits.pendingSeconds + 3, closed);
  EXPECT_TRUE(closed) << "an idle connection without a token outlived its deadline";
}

// With a token, a request without it is refused as soon as its headers are
// read: the body it announces is not waited for.
TEST_F(ServeApiRun, TokenIsCheckedBeforeTheBodyIsRead) {
  HttpLimits limits;
  limits.requestSeconds = 60;
  TestServer s(f.dbPath(), out, "k3y-for-the-test-0123456789", "127.0.0.1:0", limits);
  ASSERT_EQ(s.error(), "");
  RawClient raw(s.port(), "127.0.0.1");
  ASSERT_TRUE(raw.connected());
  raw.send("POST /api/runs HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 200000\r\n\r\n");
  bool closed = false;
  std::string text = raw.readUntilClosed(10, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(text.rfind("HTTP/1.1 401", 0), 0u) << text;
  EXPECT_NE(text.find("needs its access token"), std::string::npos) << text;
}

// Requests that are not HTTP as this server takes it are refused in words.
TEST_F(ServeApiRun, MalformedRequestsAreRefused) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port()) + "\r\n";
  struct Case {
    std::string name, request, words;
  } cases[] = {
      {"not HTTP", "HELLO\r\n\r\n", "400 Bad Request"},
      {"absolute target", "GET http://x/ HTTP/1.1\r\n" + host + "\r\n", "not a path"},
      {"HTTP/2 text", "GET / HTTP/2.0\r\n" + host + "\r\n", "505"},
      {"chunked body", "POST /api/runs HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n",
       "501"},
      {"two lengths",
       "POST /api/runs HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n",
       "two different Content-Length"},
      {"folded header", "GET / HTTP/1.1\r\n" + host + "X-A: 1\r\n  2\r\n\r\n", "malformed"},
      {"headers too long",
       "GET / HTTP/1.1\r\n" + host + "X-A: " + std::string(20000, 'a') + "\r\n\r\n", "431"},
      {"body too large", "POST /api/runs HTTP/1.1\r\n" + host + "Content-Length: 99999999\r\n\r\n",
       "too large (99999999 bytes; this server takes at most 512 KB)"},
      {"two Host headers", "GET / HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n",
       "more than one Host header"},
      {"a blank in a header name", "GET / HTTP/1.1\r\n" + host + "X A: 1\r\n\r\n", "malformed"},
      {"a blank before the colon", "GET / HTTP/1.1\r\n" + host + "X-A : 1\r\n\r\n", "malformed"},
      {"NUL in a header name", "GET / HTTP/1.1\r\n" + host + std::string("X-\0A: 1\r\n\r\n", 11),
       "malformed"},
      {"a control in a header name", "GET / HTTP/1.1\r\n" + host + "X-\x01A: 1\r\n\r\n",
       "malformed"},
      {"NUL in a header value", "GET / HTTP/1.1\r\n" + host + std::string("X-A: 1\0\r\n\r\n", 11),
       "malformed"},
      {"an empty header name", "GET / HTTP/1.1\r\n" + host + ": 1\r\n\r\n", "malformed"},
  };
  for (const Case& k : cases) {
    RawClient raw(s.port(), "127.0.0.1");
    ASSERT_TRUE(raw.connected()) << k.name;
    raw.send(k.request);
    bool closed = false;
    std::string text = raw.readUntilClosed(10, closed);
    EXPECT_TRUE(closed) << k.name;
    EXPECT_NE(text.find(k.words), std::string::npos) << k.name << ": " << text;
  }
  EXPECT_EQ(runFolders(), 0u);

  // In the request's language once its headers are read, else in the server's.
  TestServer es(f.dbPath(), out, "", "127.0.0.1:0", {}, Lang::spanish());
  ASSERT_EQ(es.error(), "");
  struct Spoken {
    int port;
    std::string request, words;
  } spoken[] = {
      {s.port(),
       "POST /api/runs HTTP/1.1\r\n" + host +
           "Accept-Language: es-CO,es;q=0.9\r\nContent-Length: 99999999\r\n\r\n",
       "Rechazada: la solicitud es demasiado grande (99999999 bytes"},
      {es.port(),
       "POST /api/runs HTTP/1.1\r\n" + host +
           "Accept-Language: en\r\nContent-Length: 99999999\r\n\r\n",
       "Refused: the request is too large (99999999 bytes"},
      {es.port(), "GET / HTTP/1.1\r\nX-A: " + std::string(20000, 'a') + "\r\n\r\n",
       "Rechazada: los encabezados de la solicitud pasan de 16 KB."},
  };
  for (const Spoken& k : spoken) {
    RawClient raw(k.port, "127.0.0.1");
    raw.send(k.request);
    bool closed = false;
    std::string text = raw.readUntilClosed(10, closed);
    EXPECT_NE(text.find(k.words), std::string::npos) << k.words << ": " << text;
  }
}

// The command line: what `srfs4 serve` refuses before it listens.
TEST_F(ServeApiRun, CommandRefusesUnsafeSettings) {
  auto runServe = [&](const std::string& env, const std::string& args, int& status) {
    std::string db = args.find("--db ") == std::string::npos ? "--db '" + f.dbPath() + "' " : "";
    std::string cmd =
        env + " " + std::string(SRFS4_BINARY) + " serve " + db + args + " </dev/null 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string text;
    char buf[512];
    while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    status = p == nullptr ? -1 : WEXITSTATUS(pclose(p));
    return text;
  };
  std::ofstream(f.dir() + "/empty-token") << "\n";
  std::ofstream(f.dir() + "/short-token") << "abc\n";
  struct Case {
    std::string env, args, words;
  } cases[] = {
      {"SRFS4_TOKEN=", "--listen 0.0.0.0:0", "needs an access token"},
      {"SRFS4_TOKEN=short", "--listen 127.0.0.1:0", "at least 16 characters"},
      {"SRFS4_TOKEN='with blanks in the token text'", "--listen 127.0.0.1:0", "visible ASCII"},
      {"SRFS4_TOKEN=", "--token-file '" + f.dir() + "/empty-token' --listen 0.0.0.0:0", "is empty"},
      {"SRFS4_TOKEN=", "--token-file '" + f.dir() + "/short-token'", "at least 16 characters"},
      {"SRFS4_TOKEN=", "--token-file '" + f.dir() + "/none'", "cannot read the token file"},
      {"SRFS4_TOKEN=", "--listen 127.0.0.1", "is not ADDRESS:PORT"},
      {"SRFS4_TOKEN=", "--listen 127.0.0.1:0 --db '" + f.dir() + "/missing.db'",
       "cannot open the database"},
  };
  for (const Case& k : cases) {
    int status = 0;
    std::string text = runServe(k.env, k.args, status);
    EXPECT_EQ(status, 2) << k.args << ": " << text;
    EXPECT_NE(text.find(k.words), std::string::npos) << k.args << ": " << text;
    EXPECT_EQ(text.find("listening on http"), std::string::npos) << text;
  }
}

// The page's way: a simulation stores nothing; storing it makes the same
// run for real and says whether the results differ from the simulation; the
// history lists both with their summaries and files; an undo puts back what
// was stored, once.
TEST_F(ServeApiRun, SimulationIsStoredThenUndone) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  auto simulate = [&](const std::vector<std::pair<std::string, std::string>>& more) {
    std::vector<std::pair<std::string, std::string>> fields{
        {"concept", kSampleConcept}, {"from", from}, {"to", to}};
    fields.insert(fields.end(), more.begin(), more.end());
    auto res = post(c, "/api/runs", form(fields), s.origin());
    EXPECT_TRUE(res && res->status == 202) << (res ? res->body : "no answer");
    return res && res->status == 202 ? wait(s, jsonText(res->body, "id")) : std::string();
  };
  const std::string before = storedPercentages();

  const std::string sim = simulate({{"simulate", "1"}});
  ASSERT_EQ(jsonText(sim, "state"), "done") << sim;
  EXPECT_EQ(jsonNumber(sim, "simulation"), "true");
  EXPECT_NE(sim.find("would be updated"), std::string::npos) << sim;
  EXPECT_EQ(sim.find("\"differ\""), std::string::npos);
  EXPECT_EQ(storedPercentages(), before);
  const std::string simId = jsonText(sim, "id");
  const std::string simHistory = jsonNumber(sim, "historyId");
  // A simulation stored nothing: it has no supports.
  auto simSupport = c.Get(("/api/runs/" + simId + "/support").c_str());
  ASSERT_TRUE(simSupport);
  EXPECT_EQ(simSupport->status, 409);
  EXPECT_NE(simSupport->body.find("only a stored run has supports"), std::string::npos);
  auto simNotices = c.Get(("/api/runs/" + simId + "/notices?file=pdf").c_str());
  ASSERT_TRUE(simNotices);
  EXPECT_EQ(simNotices->status, 409);
  EXPECT_NE(simNotices->body.find("only a stored run has notices"), std::string::npos);

  // Storing names a simulation this server holds; an unknown one is refused.
  auto unknown = post(c, "/api/runs",
                      form({{"concept", kSampleConcept},
                            {"from", from},
                            {"to", to},
                            {"stores", "0123456789abcdef"}}),
                      s.origin());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
  EXPECT_NE(unknown->body.find("simulate again"), std::string::npos);

  const std::string real = simulate({{"stores", simId}});
  ASSERT_EQ(jsonText(real, "state"), "done") << real;
  EXPECT_EQ(jsonNumber(real, "simulation"), "false");
  EXPECT_NE(real.find("\"differ\":[]"), std::string::npos) << real.substr(0, 400);
  const std::string runHistory = jsonNumber(real, "historyId");
  const std::string stored = storedPercentages();
  ASSERT_NE(stored, before) << "the sample run changes some percentage";

  auto history = c.Get("/api/history");
  ASSERT_TRUE(history && history->status == 200);
  const std::string& h = history->body;
  // Newest first: the real run, then the simulation, each with its files.
  const std::size_t realAt = h.find("{\"id\":" + runHistory + ",\"kind\":\"run\"");
  const std::size_t simAt = h.find("{\"id\":" + simHistory + ",\"kind\":\"simulation\"");
  ASSERT_NE(realAt, std::string::npos) << h.substr(0, 400);
  ASSERT_NE(simAt, std::string::npos) << h.substr(0, 400);
  EXPECT_LT(realAt, simAt);
  EXPECT_NE(h.find("\"export\":\"/api/runs/" + simId + "/export\""), std::string::npos);
  EXPECT_NE(h.find("\"user\":\"(no token)\",\"origin\":\"web\""), std::string::npos);

  // Undo: refused from another page, of a simulation, of an unknown run.
  struct Refusal {
    std::string run, origin;
    int status;
    std::string words;
  };
  for (const Refusal& r : std::vector<Refusal>{{runHistory, "http://evil.example", 403, "own page"},
                                               {simHistory, s.origin(), 409, "simulation"},
                                               {"999999", s.origin(), 404, "no run 999999"}}) {
    auto res = post(c, "/api/history/" + r.run + "/undo", "", r.origin);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, r.status) << r.run << " " << res->body;
    EXPECT_NE(res->body.find(r.words), std::string::npos) << res->body;
    EXPECT_EQ(storedPercentages(), stored);
  }
  auto undone = post(c, "/api/history/" + runHistory + "/undo", "", s.origin());
  ASSERT_TRUE(undone);
  ASSERT_EQ(undone->status, 200) << undone->body;
  EXPECT_NE(jsonNumber(undone->body, "restored"), "0");
  EXPECT_EQ(storedPercentages(), before);
  auto again = post(c, "/api/history/" + runHistory + "/undo", "", s.origin());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(jsonNumber(again->body, "undoId"), "0");
  EXPECT_NE(again->body.find("already undone"), std::string::npos) << again->body;
  auto after = c.Get("/api/history");
  ASSERT_TRUE(after);
  EXPECT_NE(after->body.find("\"kind\":\"undo\",\"kindText\":\"undo\",\"undoes\":" + runHistory),
            std::string::npos);
}

// Data that changes between the simulation and the store: the real run
// names the employees whose results are not the simulation's.
TEST_F(ServeApiRun, StoringNamesTheEmployeesThatDifferFromTheSimulation) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  auto res = post(c, "/api/runs",
                  form({{"concept", kSampleConcept},
                        {"from", from},
                        {"to", to},
                        {"employees", "E0001 E0002"},
                        {"simulate", "1"}}),
                  s.origin());
  ASSERT_TRUE(res && res->status == 202);
  const std::string simId = jsonText(res->body, "id");
  ASSERT_EQ(jsonNumber(wait(s, simId), "calculated"), "2");
  // E0002 loses its payroll: the real run leaves it out.
  ASSERT_TRUE(f.db().execute("DELETE FROM ACU WHERE EMPLEADO = 'E0002'").ok());
  res = post(c, "/api/runs",
             form({{"concept", kSampleConcept},
                   {"from", from},
                   {"to", to},
                   {"employees", "E0001 E0002"},
                   {"stores", simId}}),
             s.origin());
  ASSERT_TRUE(res && res->status == 202);
  const std::string real = wait(s, jsonText(res->body, "id"));
  EXPECT_NE(real.find("\"differ\":[\"E0002\"]"), std::string::npos) << real.substr(0, 600);
}

// While a run holds the run lock an undo from the page changes nothing.
TEST_F(ServeApiRun, UndoWhileARunIsGoingChangesNothing) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  const std::string id = start(s, "E0001");
  const std::string run = wait(s, id);
  const std::string runHistory = jsonNumber(run, "historyId");
  const std::string stored = storedPercentages();
  Status st;
  std::unique_ptr<Connection> other = openDatabase(f.dbPath(), false, st);
  ASSERT_TRUE(other) << st.text;
  {
    auto lock = history::RunLock::take(*other, f.dbPath(), history::RunLock::Mode::Run,
                                       Lang::english(), st);
    ASSERT_TRUE(lock) << st.text;
    auto res = post(c, "/api/history/" + runHistory + "/undo", "", s.origin());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 409) << res->body;
    EXPECT_EQ(storedPercentages(), stored);
  }
  auto res = post(c, "/api/history/" + runHistory + "/undo", "", s.origin());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
}

// The period the page proposes: the twelve months up to the month of the
// latest payroll row.
TEST_F(ServeApiRun, ProposedPeriodEndsWithTheLatestPayrollMonth) {
  struct Case {
    std::string latest, from, to;
  };
  for (const Case& k : std::vector<Case>{{"2026-05-31", "2025-06-01", "2026-05-31"},
                                         {"2024-02-10", "2023-03-01", "2024-02-29"},
                                         {"2026-12-05", "2026-01-01", "2026-12-31"},
                                         {"2026-01-15 00:00:00", "2025-02-01", "2026-01-31"},
                                         {"", "", ""},
                                         {"not a date", "", ""}}) {
    ProposedPeriod p = periodOfLatest(k.latest);
    EXPECT_EQ(p.from, k.from) << k.latest;
    EXPECT_EQ(p.to, k.to) << k.latest;
  }
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  ASSERT_TRUE(f.db().execute("DELETE FROM ACU WHERE FECHA > '2026-03-31'").ok());
  const std::string latest = f.scalar("SELECT MAX(FECHA) FROM ACU").substr(0, 10);
  auto res = c.Get("/api/period");
  ASSERT_TRUE(res && res->status == 200);
  ProposedPeriod want = periodOfLatest(latest);
  EXPECT_EQ(jsonText(res->body, "to"), want.to) << res->body;
  EXPECT_EQ(jsonText(res->body, "from"), want.from);
  ASSERT_TRUE(f.db().execute("DELETE FROM ACU").ok());
  res = c.Get("/api/period");
  ASSERT_TRUE(res && res->status == 200);
  EXPECT_EQ(jsonText(res->body, "to"), "");
}

TEST(ServeRequest, EmployeesThatDifferBetweenTwoExports) {
  auto table = [](std::vector<std::vector<std::string>> rows) {
    ResultTable t{{"EMPLEADO", "NOMBRE", "PORC ANTERIOR", "PORC ACTUAL"}, {}};
    for (const auto& row : rows) {
      std::string line;
      for (const std::string& field : row) line += " " + field + " |";
      t.lines.push_back(line);
    }
    return t;
  };
  const ResultTable sim =
      table({{"A", "a", "1.00", "2.00"}, {"B", "b", "1.00", "3.00"}, {"C", "c", "0.00", "0.00"}});
  // Same, a changed percentage, one only stored, one only simulated.
  EXPECT_EQ(differingEmployees(sim, sim), std::vector<std::string>{});
  EXPECT_EQ(differingEmployees(sim, table({{"A", "a", "1.00", "2.00"},
                                           {"B", "b", "1.00", "3.10"},
                                           {"C", "c", "0.00", "0.00"},
                                           {"D", "d", "0.00", "1.00"}})),
            (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(
      differingEmployees(sim, table({{"C", "c", "0.00", "0.00"}, {"A", "a", "1.00", "2.00"}})),
      std::vector<std::string>{"B"});
}

// The server sorts and pages the result table: each page is a slice of the
// order asked for, and the pages together are the whole table.
TEST_F(ServeApiRun, RowsAreSortedAndPagedByTheServer) {
  TestServer s(f.dbPath(), out);
  ASSERT_EQ(s.error(), "");
  httplib::Client c = s.client();
  const std::string id = start(s);
  const std::string status = wait(s, id);
  ASSERT_EQ(jsonText(status, "state"), "done");
  const long total = std::stol(jsonNumber(status, "rowCount"));
  ASSERT_GT(total, 40);
  // Each page's rows as their field `column`.
  auto column = [&](const std::string& query, std::size_t field) {
    auto res = c.Get(("/api/runs/" + id + "/rows?" + query).c_str());
    EXPECT_TRUE(res && res->status == 200) << query;
    std::vector<std::string> values;
    if (!res) return values;
    EXPECT_EQ(jsonNumber(res->body, "total"), std::to_string(total));
    const std::string& b = res->body;
    for (std::size_t at = b.find("[\"", b.find("\"rows\"")); at != std::string::npos;
         at = b.find("],[\"", at + 1)) {
      std::size_t start = b.find('"', at) + 1;
      for (std::size_t i = 0; i < field; ++i) start = b.find("\",\"", start) + 3;
      values.push_back(b.substr(start, b.find('"', start) - start));
    }
    return values;
  };
  auto percent = [](const std::string& v) { return std::stod(v); };
  // Highest new percentage first, in pages of 10 that join up.
  std::vector<std::string> all;
  for (long offset = 0; offset < total; offset += 10) {
    auto part = column("sort=5&desc=1&limit=10&offset=" + std::to_string(offset), 5);
    EXPECT_EQ(static_cast<long>(part.size()), std::min(10L, total - offset));
    all.insert(all.end(), part.begin(), part.end());
  }
  ASSERT_EQ(static_cast<long>(all.size()), total);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [&](const auto& a, const auto& b) {
    return percent(a) > percent(b);
  }));
  // Codes ascending; the difference in points, largest rise last.
  auto codes = column("sort=0&limit=1000", 0);
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  auto byDifference = column("sort=diff&limit=1000", 0);
  ASSERT_EQ(static_cast<long>(byDifference.size()), total);
  const ExportTable t = readExportTable(out + "/run-" + id + "/SRFS4web.txt");
  std::map<std::string, double> points;
  for (const auto& row : t.rows)
    points[row[0]] =
        std::stod(row[exportColumn("PORC ACTUAL")]) - std::stod(row[exportColumn("PORC ANTERIOR")]);
  for (std::size_t i = 1; i < byDifference.size(); ++i)
    EXPECT_LE(points[byDifference[i - 1]], points[byDifference[i]] + 1e-9) << byDifference[i];
  // A page past the end is empty; bad numbers are refused.
  EXPECT_TRUE(column("offset=100000", 0).empty());
  for (const char* bad : {"offset=-1", "limit=abc", "sort=x", "offset=99999999999"}) {
    auto res = c.Get(("/api/runs/" + id + "/rows?" + bad).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << bad;
  }
}

// The page may read a run's rows once its export file is complete, while the
// run still makes its other files, and after it is done; never from a run
// that is waiting, not that far, or failed.
TEST(ServeRequest, RowsAreReadableOnceTheExportFileIsComplete) {
  struct Case {
    WebRun::State state;
    bool exportComplete;
    std::string readable;
  } cases[] = {
      {WebRun::State::Queued, false, ""},
      {WebRun::State::Running, false, ""},
      {WebRun::State::Running, true, "run/SRFS4web.txt"},
      {WebRun::State::Failed, true, ""},
      {WebRun::State::Done, true, "run/final.txt"},
      {WebRun::State::Done, false, "run/final.txt"},
  };
  for (const Case& k : cases) {
    WebRun run;
    run.state = k.state;
    run.exportPath = k.state == WebRun::State::Done ? "run/final.txt" : "";
    if (k.exportComplete) run.progress.exportComplete("run/SRFS4web.txt");
    EXPECT_EQ(readableExport(run), k.readable)
        << static_cast<int>(k.state) << " " << k.exportComplete;
  }
}

// After its employees a running run says what it makes, with its steps
// while there are some to count, in the page's language.
TEST(ServeRequest, PhasesAfterTheEmployeesSayWhatTheRunMakes) {
  using Phase = RunProgress::Phase;
  struct Case {
    Phase phase;
    long done, total;
    std::string english, spanish;
  } cases[] = {
      {Phase::Starting, 0, 0, "", ""},
      {Phase::Employees, 0, 0, "", ""},
      {Phase::Workbook, 0, 0, "Writing the workbook", "Escribiendo el libro de cálculo"},
      {Phase::Workbook, 12000, 98512, "Writing the workbook: 12,000 of 98,512 rows",
       "Escribiendo el libro de cálculo: 12.000 de 98.512 filas"},
      {Phase::Workbook, 98512, 98512, "Writing the workbook", "Escribiendo el libro de cálculo"},
      {Phase::Report, 3, 7039, "Drawing the report: page 3 of 7,039",
       "Dibujando el reporte: página 3 de 7.039"},
      {Phase::Report, 7039, 7039, "Drawing the report", "Dibujando el reporte"},
      {Phase::History, 0, 0, "Recording the run in the history",
       "Registrando el cálculo en el historial"},
  };
  for (const Case& k : cases) {
    RunProgress::Snapshot s;
    s.phase = k.phase;
    s.stepDone = k.done;
    s.stepTotal = k.total;
    EXPECT_EQ(phaseText(s, Lang::english()), k.english);
    EXPECT_EQ(phaseText(s, Lang::spanish()), k.spanish);
  }
}

// What the page polls while a report is drawn after the results: the
// state and the report's page of pages, nothing of the employees' figures.
TEST(ServeRequest, TheProgressOfAReportSaysOnlyWhatChanges) {
  using State = WebRun::State;
  struct Case {
    const char* id;
    State state;
    bool resultsReady;
    RunProgress::Phase phase;
    std::string expected;
  } cases[] = {
      {"drawing the report", State::Running, true, RunProgress::Phase::Report,
       R"({"id":"r","state":"running","resultsReady":true,"reportPage":2100,"reportPages":7039})"},
      {"still on its employees", State::Running, false, RunProgress::Phase::Employees,
       R"({"id":"r","state":"running","resultsReady":false})"},
      {"done", State::Done, true, RunProgress::Phase::History,
       R"({"id":"r","state":"done","resultsReady":true})"},
      {"failed while drawing", State::Failed, true, RunProgress::Phase::Report,
       R"({"id":"r","state":"failed","resultsReady":false})"},
  };
  for (const Case& c : cases) {
    WebRun run;
    run.id = "r";
    run.state = c.state;
    run.resultsReady = c.resultsReady;
    run.progress.enter(c.phase);
    run.progress.step(2100, 7039);
    EXPECT_EQ(runProgressJson(run), c.expected) << c.id;
  }
}

TEST(ServeRequest, ResultTableSortsNumbersDatesAndTexts) {
  ResultTable t;
  t.titles = {"EMPLEADO",      "NOMBRE",      "PRO ANTERIOR", "PRO ACTUAL",
              "PORC ANTERIOR", "PORC ACTUAL", "BASE",         "F. ANTIGUEDAD"};
  t.lines = {"B|b|2|2|  1.00|  2.00|  1,000.00|01.02.2020|",
             "A|a|2|2|  5.00|  2.00|    999.00|15.01.2021|",
             "C|c|2|2|  0.00|  0.50|  1,000.00|31.12.2019|"};
  struct Case {
    int column;
    bool descending;
    std::vector<uint32_t> order;
  };
  for (const Case& k :
       std::vector<Case>{{0, false, {1, 0, 2}},  // codes
                         {6, false, {1, 0, 2}},  // 999 before 1,000; ties in file order
                         {6, true, {0, 2, 1}},   // ties keep file order descending too
                         {5, true, {0, 1, 2}},   // 2.00, 2.00, 0.50
                         {7, false, {2, 0, 1}},  // dates by year, month, day
                         {kDifferenceColumn, false, {1, 2, 0}},  // -3.00, +0.50, +1.00
                         {kNoSort, false, {0, 1, 2}},
                         {99, false, {0, 1, 2}}})
    EXPECT_EQ(sortedOrder(t, k.column, k.descending), k.order) << k.column << " " << k.descending;
  const auto pairs = percentPairs(t);
  EXPECT_EQ(pairs[1], (std::pair<int64_t, int64_t>{500, 200}));
}

TEST(ServeListen, AddressesAndLoopback) {
  struct Case {
    std::string text, host;
    int port;
    bool ok;
  } cases[] = {
      {"127.0.0.1:8470", "127.0.0.1", 8470, true},
      {"localhost:0", "localhost", 0, true},
      {"[::1]:8470", "::1", 8470, true},
      {"0.0.0.0:80", "0.0.0.0", 80, true},
      {"127.0.0.1", "", 0, false},
      {":8470", "", 0, false},
      {"127.0.0.1:http", "", 0, false},
      {"127.0.0.1:70000", "", 0, false},
      {"::1:8470", "", 0, false},
      {"[::1]8470", "", 0, false},
  };
  for (const Case& k : cases) {
    std::string host;
    int port = -1;
    std::string error = parseListen(k.text, host, port);
    EXPECT_EQ(error.empty(), k.ok) << k.text << ": " << error;
    if (k.ok) {
      EXPECT_EQ(host, k.host);
      EXPECT_EQ(port, k.port);
    }
  }
  EXPECT_TRUE(isLoopback("127.0.0.1"));
  EXPECT_TRUE(isLoopback("127.1.2.3"));
  EXPECT_TRUE(isLoopback("::1"));
  EXPECT_TRUE(isLoopback("localhost"));
  EXPECT_FALSE(isLoopback("0.0.0.0"));
  EXPECT_FALSE(isLoopback("127.0.0.1.evil.example"));
  EXPECT_FALSE(isLoopback("10.0.0.1"));
  EXPECT_FALSE(isLoopback("::"));
}

TEST(ServeRequest, CodesAndJson) {
  EXPECT_EQ(splitCodes(" A, B,,C\nD\r\n\tE "), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  CheckedRequest q;
  EXPECT_EQ(checkRequest(RunRequest{"RT01", "", "", "", ""}, q, Lang::english()), "");
  EXPECT_EQ(q.from, 0);
  EXPECT_EQ(checkRequest(RunRequest{" RT01 ", "2026-01-01", "2026-06-30", "2026", "E1 E2"}, q,
                         Lang::english()),
            "");
  EXPECT_EQ(q.conceptCode, "RT01");
  EXPECT_EQ(q.to, *parseIsoDate("2026-06-30"));
  EXPECT_EQ(q.codes.size(), 2u);
  // A code's 20 are characters: 20 "Ñ" (40 bytes) fit, 21 do not.
  std::string enies;
  for (int i = 0; i < 20; ++i) enies += "Ñ";
  EXPECT_EQ(checkRequest(RunRequest{"RT01", "", "", "", enies}, q, Lang::english()), "");
  EXPECT_EQ(q.codes, std::vector<std::string>{enies});
  EXPECT_NE(checkRequest(RunRequest{"RT01", "", "", "", enies + "Ñ"}, q, Lang::english())
                .find("is longer than 20 characters"),
            std::string::npos);

  EXPECT_EQ(jsonString("a\"b\\c\n<"), "\"a\\\"b\\\\c\\n\\u003c\"");
  EXPECT_EQ(jsonString("A\xC3\xB1O"), "\"A\xC3\xB1O\"");  // valid UTF-8 kept
  EXPECT_EQ(jsonString("A\xF1O"), "\"A\\ufffdO\"");       // Latin-1 byte replaced
  EXPECT_EQ(jsonString(std::string("x\0y", 3)), "\"x\\u0000y\"");
  JsonObject o;
  o.add("a", "1");
  o.add("b", jsonArray({"2", "\"3\""}));
  EXPECT_EQ(o.text(), "{\"a\":1,\"b\":[2,\"3\"]}");
}

}  // namespace
}  // namespace srfs4::app

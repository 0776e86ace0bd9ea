// The HTTP server of `srfs4 serve`: its routes and its guards.
//
// Safety: without a token only a loopback address is served, and only
// requests whose Host is that address (a page of another site cannot reach
// the server through a name of its own). With a token every request must
// carry it (cookie set by opening the page once with ?token=..., or the
// header "Authorization: Bearer ..."). Requests that start runs must come
// from the server's own page (Origin). Files are served by run id and known
// names only, never by a path from the request. Slow and idle clients are
// kept off by the transport (server/http_server.cpp).
#include "server/web_server.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "explain/explain.h"
#include "explain/run_supports.h"
#include "server/run_messages.h"
#include "server/web_explain.h"
#include "server/web_history.h"
#include "server/web_jobs.h"
#include "server/web_json.h"
#include "server/web_language.h"
#include "server/web_names.h"
#include "server/web_notices.h"
#include "server/web_page_api.h"
#include "server/web_table.h"
#include "core/daynum.h"
#include "core/text.h"
#include "history/review.h"
#include "i18n/local_format.h"
#include "run/simulation_check.h"
#include "host/connection.h"
#include "web_assets.h"

namespace srfs4::app {

namespace {

constexpr const char* kCookie = "srfs4_token";

std::string cookieValue(const HttpRequest& req, const std::string& name) {
  std::string all = req.header("cookie");
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find(';', pos);
    if (end == std::string::npos) end = all.size();
    std::string part = all.substr(pos, end - pos);
    std::size_t first = part.find_first_not_of(' ');
    if (first != std::string::npos) part = part.substr(first);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

// The fields of an application/x-www-form-urlencoded body.
std::multimap<std::string, std::string> formFields(const std::string& body) {
  std::multimap<std::string, std::string> fields;
  std::size_t pos = 0;
  while (pos <= body.size()) {
    std::size_t amp = body.find('&', pos);
    if (amp == std::string::npos) amp = body.size();
    std::string_view part(body.data() + pos, amp - pos);
    if (!part.empty()) {
      std::size_t eq = part.find('=');
      if (eq == std::string_view::npos)
        fields.emplace(urlDecode(std::string(part)), "");
      else
        fields.emplace(urlDecode(std::string(part.substr(0, eq))),
                       urlDecode(std::string(part.substr(eq + 1))));
    }
    pos = amp + 1;
  }
  return fields;
}

std::string field(const std::multimap<std::string, std::string>& f, const std::string& name) {
  auto it = f.find(name);
  return it == f.end() ? std::string() : it->second;
}

void sendJson(HttpResponse& res, int status, const std::string& json) {
  res.status = status;
  res.set("Cache-Control", "no-store");
  res.content(json, "application/json; charset=utf-8");
}

void sendError(HttpResponse& res, int status, const std::string& message) {
  sendJson(res, status, "{\"error\":" + jsonString(message) + "}");
}

// The history's number of a page's run that stored its percentages; 0, with
// the refusal sent (409), while it has not ended or when it stored nothing
// (`storedNothing` says what only a stored run has).
long long storedHistoryId(WebRun& run, HttpResponse& res, const Lang& lang,
                          const std::string& storedNothing) {
  long long historyId = 0;
  bool done = false;
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    done = run.state == WebRun::State::Done;
    historyId = run.historyId;
  }
  if (!done) {
    sendError(res, 409, tr(lang, "The run has not ended."));
    return 0;
  }
  if (historyId <= 0 || run.request.simulate) {
    sendError(res, 409, storedNothing);
    return 0;
  }
  return historyId;
}

const char* stateName(WebRun::State s) {
  switch (s) {
    case WebRun::State::Queued:
      return "queued";
    case WebRun::State::Running:
      return "running";
    case WebRun::State::Done:
      return "done";
    case WebRun::State::Failed:
      return "failed";
  }
  return "failed";
}

// `waiting`: the runs to be made before this one starts.
// `simulation`: for a real run that stores a simulation, the simulation's
// result table (null otherwise).
std::string runJson(const WebRun& run, int waiting, const Lang& lang,
                    const std::shared_ptr<const ResultTable>& simulation) {
  // The table is read from the export file without the run's lock, which
  // the run takes for each of its log lines.
  std::string exportPath;
  {
    std::lock_guard<std::mutex> lock(run.mutex);
    exportPath = readableExport(run);
  }
  std::shared_ptr<const ResultTable> table;
  if (!exportPath.empty()) table = run.table.table(exportPath);
  const RunProgress::Snapshot progress = run.progress.read();
  std::lock_guard<std::mutex> lock(run.mutex);
  // A run that ended meanwhile (it logs nothing more: its table may be read
  // under the lock); one done without an export file shows an empty table.
  if (run.state == WebRun::State::Done && exportPath != run.exportPath)
    table = run.exportPath.empty() ? std::make_shared<const ResultTable>()
                                   : run.table.table(run.exportPath);
  JsonObject o;
  o.add("id", jsonString(run.id));
  o.add("state", jsonString(stateName(run.state)));
  o.add("waiting", std::to_string(waiting));
  JsonObject q;
  q.add("concept", jsonString(run.request.conceptCode));
  q.add("from", jsonString(isoDate(run.request.from)));
  q.add("to", jsonString(isoDate(run.request.to)));
  q.add("year", jsonString(run.request.year));
  std::vector<std::string> codes;
  for (const std::string& c : run.request.codes) codes.push_back(jsonString(c));
  q.add("employees", jsonArray(codes));
  o.add("request", q.text());
  o.add("simulation", run.request.simulate ? "true" : "false");
  o.add("total", std::to_string(run.total));
  o.add("processed", std::to_string(progress.employees));
  o.add("current", jsonString(progress.line));
  if (run.state == WebRun::State::Running) {
    static constexpr const char* kPhases[] = {"starting", "employees", "workbook", "report",
                                              "history"};
    o.add("phase", jsonString(kPhases[static_cast<int>(progress.phase)]));
    o.add("phaseText", jsonString(phaseText(progress, lang)));
    o.add("elapsedMs", std::to_string(progress.elapsedMs));
  }
  o.add("failure", jsonString(run.failure));
  std::vector<std::string> findings;
  for (const Finding& f : run.check) {
    JsonObject one;
    one.add("severity", jsonString(f.severity == Severity::Error ? "error" : "warning"));
    one.add("problem", jsonString(f.problem));
    one.add("fix", jsonString(f.fix));
    findings.push_back(one.text());
  }
  o.add("check", jsonArray(findings));
  // What the procedure told of the run, from its figures.
  std::vector<std::string> messages;
  for (const std::string& m : runMessages(run.notices, lang)) messages.push_back(jsonString(m));
  o.add("messages", jsonArray(messages));
  o.add("periodError", run.periodError ? "true" : "false");
  o.add("logLines", std::to_string(run.rru.size()));
  // The rows themselves are read page by page (/rows), as soon as the
  // export file is complete (the run may still be making its other files);
  // the status gives their titles and their count.
  const bool rowsReady =
      table && (run.state == WebRun::State::Done || run.state == WebRun::State::Running);
  o.add("rowsReady", rowsReady ? "true" : "false");
  if (rowsReady) {
    std::vector<std::string> titles;
    for (const std::string& s : table->titles) titles.push_back(jsonString(s));
    o.add("titles", jsonArray(titles));
    o.add("columns", columnsJson(*table, lang));
    // Where the page finds the employee's code and the two percentages whose
    // difference it shows beside them (-1: not in the file).
    JsonObject positions;
    for (const auto& [name, title] :
         {std::pair{"employee", "EMPLEADO"}, std::pair{"before", "PORC ANTERIOR"},
          std::pair{"after", "PORC ACTUAL"}}) {
      const std::size_t c = titleColumn(*table, title, table->titles.size());
      positions.add(name, c < table->titles.size() ? std::to_string(c) : "-1");
    }
    o.add("positions", positions.text());
    o.add("rowCount", std::to_string(table->lines.size()));
    o.add("rows", "\"/api/runs/" + run.id + "/rows\"");
    o.add("export", jsonString("/api/runs/" + run.id + "/export"));
  }
  // Done for the page once its employees, export file and workbook are; the
  // report drawn after them says how far it got and comes when whole.
  const bool results = run.state == WebRun::State::Done || resultsShown(run);
  o.add("resultsReady", results ? "true" : "false");
  if (run.state == WebRun::State::Running && progress.phase == RunProgress::Phase::Report) {
    o.add("reportPage", std::to_string(progress.stepDone));
    o.add("reportPages", std::to_string(progress.stepTotal));
  }
  if (results && !table) table = std::make_shared<const ResultTable>();
  if (results) {
    o.add("calculated", std::to_string(run.calculated));
    // Each one's previous and new percentage in hundredths, for the charts.
    const std::shared_ptr<const ResultTable>& t = table;
    std::string pairs = "[";
    for (const auto& [before, after] : percentPairs(*t)) {
      if (pairs.size() > 1) pairs += ',';
      pairs += "[" + std::to_string(before) + "," + std::to_string(after) + "]";
    }
    o.add("pairs", pairs + "]");
    o.add("summaryLines", summaryLinesJson(run.summary, run.request.simulate, lang));
    if (simulation) {
      std::vector<std::string> differ;
      for (const std::string& e : differingEmployees(*simulation, *t))
        differ.push_back(jsonString(e));
      o.add("differ", jsonArray(differ));
    }
    o.add("workbook",
          run.workbookPath.empty() ? "null" : jsonString("/api/runs/" + run.id + "/workbook"));
  }
  // The run in the history, and what it changed, once it has ended.
  o.add("historyId", run.historyId ? std::to_string(run.historyId) : "null");
  o.add("semesterClosed", run.semesterClosed ? "true" : "false");
  o.add("approves", std::to_string(run.request.approves));
  o.add("summary", results || run.state == WebRun::State::Failed
                       ? summaryJson(run.summary, run.request.lang)
                       : "null");
  o.add("report", run.state != WebRun::State::Done || run.reportPath.empty()
                      ? "null"
                      : jsonString("/api/runs/" + run.id + "/report"));
  return o.text();
}

}  // namespace

std::string runProgressJson(const WebRun& run) {
  const RunProgress::Snapshot progress = run.progress.read();
  std::lock_guard<std::mutex> lock(run.mutex);
  JsonObject o;
  o.add("id", jsonString(run.id));
  o.add("state", jsonString(stateName(run.state)));
  const bool results = run.state == WebRun::State::Done || resultsShown(run);
  o.add("resultsReady", results ? "true" : "false");
  if (run.state == WebRun::State::Running && progress.phase == RunProgress::Phase::Report) {
    o.add("reportPage", std::to_string(progress.stepDone));
    o.add("reportPages", std::to_string(progress.stepTotal));
  }
  return o.text();
}

std::string parseListen(const std::string& listen, std::string& host, int& port, const Lang& lang) {
  std::string portText;
  if (!listen.empty() && listen.front() == '[') {
    std::size_t close = listen.find(']');
    if (close == std::string::npos || close + 1 >= listen.size() || listen[close + 1] != ':')
      return trf(lang, "--listen '{}' is not [ADDRESS]:PORT", listen);
    host = listen.substr(1, close - 1);
    portText = listen.substr(close + 2);
  } else {
    std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0 || listen.find(':') != colon)
      return trf(lang, "--listen '{}' is not ADDRESS:PORT", listen);
    host = listen.substr(0, colon);
    portText = listen.substr(colon + 1);
  }
  if (host.empty() || portText.empty() || portText.size() > 5)
    return trf(lang, "--listen '{}' is not ADDRESS:PORT", listen);
  int p = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') return trf(lang, "--listen '{}': the port is not a number", listen);
    p = p * 10 + (c - '0');
  }
  if (p > 65535) return trf(lang, "--listen '{}': the port is above 65535", listen);
  port = p;
  return {};
}

bool isLoopback(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  if (host.rfind("127.", 0) != 0) return false;
  // 127.a.b.c with numbers only.
  int dots = 0;
  for (char c : host) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      return false;
  }
  return dots == 3;
}

struct WebServer::Impl {
  ServeOptions options;
  std::string host;
  int port = 0;
  std::unique_ptr<HttpServer> http;
  std::unique_ptr<WebRuns> runs;
  std::atomic<bool> stopRequested{false};

  // The Host header values under which the server knows itself.
  bool knownHost(const std::string& h) const {
    std::string p = ":" + std::to_string(port);
    if (h == host + p || h == "[" + host + "]" + p) return true;
    if (isLoopback(host)) return h == "localhost" + p || h == "127.0.0.1" + p || h == "[::1]" + p;
    return false;
  }

  // The server's own page sends the Origin http://<Host> (https://<Host>
  // behind a TLS proxy that keeps the Host).
  bool ownOrigin(const HttpRequest& req) const {
    std::string origin = req.header("origin");
    std::string h = req.header("host");
    return !origin.empty() && !h.empty() && (origin == "http://" + h || origin == "https://" + h);
  }

  bool checkHeaders(const HttpRequest& req, HttpResponse& res) const;
  // Every token that opens the server: the shared one and each person's.
  std::vector<AccessToken> accessTokens() const {
    std::vector<AccessToken> all = options.people;
    if (!options.token.empty()) all.push_back({kSharedToken, options.token});
    return all;
  }
  // Who the request's token belongs to (its cookie or its bearer token);
  // kNoToken on a server without tokens; nullopt when it carries none of them.
  std::optional<std::string> requestHolder(const HttpRequest& req) const {
    std::optional<AccessToken> owner = requestOwner(req);
    if (!owner) return std::nullopt;
    return owner->person;
  }
  // The same with the person's role (Any on a server without tokens).
  std::optional<AccessToken> requestOwner(const HttpRequest& req) const {
    const std::vector<AccessToken> tokens = accessTokens();
    if (tokens.empty()) return AccessToken{kNoToken, "", Role::Any};
    std::string given = cookieValue(req, kCookie);
    std::string auth = req.header("authorization");
    if (given.empty() && auth.rfind("Bearer ", 0) == 0) given = auth.substr(7);
    if (given.empty()) return std::nullopt;
    return tokenOwner(tokens, given);
  }
  // Whether the token file gives anybody a role (the page then asks for
  // approvals instead of storing).
  bool rolesGiven() const {
    return std::any_of(options.people.begin(), options.people.end(),
                       [](const AccessToken& t) { return t.role != Role::Any; });
  }
  // The one check of a route's permission against the request's role: false
  // after answering 403.
  bool permitted(const HttpRequest& req, HttpResponse& res, Permission p, const Lang& lang) const;
  void getMe(const HttpRequest& req, HttpResponse& res);
  void postReview(const HttpRequest& req, HttpResponse& res, long long id,
                  const std::string& action, const Lang& lang);
  void handle(const HttpRequest& req, HttpResponse& res);
  struct RouteRow;
  static const std::vector<RouteRow>& routes();
  void getConcepts(HttpResponse& res, const Lang& lang);
  void getRun(const std::string& id, HttpResponse& res, const Lang& lang);
  // Calls `then` with the run of `id`, else answers 404.
  void withRun(const std::string& id, HttpResponse& res, const Lang& lang,
               const std::function<void(const std::shared_ptr<WebRun>&)>& then);
  void postRun(const HttpRequest& req, HttpResponse& res, const Lang& lang);
  void getPage(const HttpRequest& req, HttpResponse& res, const Lang& lang);
  // The files of a finished run, each under a fixed name.
  struct RunFile {
    const char* name;  // the last part of the path
    std::string WebRun::*path;
    const char* what;
    const char* extension;
    const char* contentType;
  };
  static constexpr RunFile kRunFiles[] = {
      {"/export", &WebRun::exportPath, N_("export file"), ".txt", "text/plain; charset=utf-8"},
      {"/workbook", &WebRun::workbookPath, N_("workbook"), ".xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"/report", &WebRun::reportPath, N_("report"), ".pdf", "application/pdf"},
  };
  void getFile(const std::shared_ptr<WebRun>& run, const RunFile& file, HttpResponse& res,
               const Lang& lang);
  void getLog(const std::shared_ptr<WebRun>& run, HttpResponse& res, const Lang& lang);
  void showFullNames(std::vector<std::vector<std::string>>& page, const Lang& lang) const;
  void getRows(const std::shared_ptr<WebRun>& run, const HttpRequest& req, HttpResponse& res,
               const Lang& lang);
  void postExplain(const std::shared_ptr<WebRun>& run, const HttpRequest& req, HttpResponse& res,
                   const Lang& lang);
  void getSupport(const std::shared_ptr<WebRun>& run, const HttpRequest& req, HttpResponse& res,
                  const Lang& lang);
  void getNotices(const std::shared_ptr<WebRun>& run, const HttpRequest& req, HttpResponse& res,
                  const Lang& lang);
  void postDifferences(const HttpRequest& req, HttpResponse& res, long long id, const Lang& lang);
};

WebServer::WebServer(ServeOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

WebServer::~WebServer() {
  stop();
  impl_->http.reset();
  impl_->runs.reset();  // waits for the run in progress
}

int WebServer::port() const { return impl_->port; }

std::string WebServer::url() const {
  bool v6 = impl_->host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + impl_->host + "]" : impl_->host) + ":" +
         std::to_string(impl_->port) + "/";
}

std::string WebServer::bind() {
  Impl& m = *impl_;
  int port = 0;
  const Lang& lang = m.options.lang;
  std::string error = parseListen(m.options.listen, m.host, port, lang);
  if (!error.empty()) return error;
  if (!isLoopback(m.host) && m.options.token.empty() && m.options.people.empty())
    return trf(lang,
               "listening on {} needs an access token: set SRFS4_TOKEN (or --token-file); "
               "without one only a loopback address (127.0.0.1) is served",
               m.host);
  if (m.options.db.empty()) return trf(lang, "{} is required", "--db");
  {
    // The database must open and hold the host tables before anything is served.
    Status st;
    std::unique_ptr<Connection> db = openDatabase(m.options.db, false, st, lang);
    if (!db) return trf(lang, "cannot open the database {}: {}", m.options.db, st.text);
    st = checkSchema(*db, lang);
    if (!st.ok()) return st.text;
  }
  m.runs = std::make_unique<WebRuns>(m.options.db, m.options.out, m.options.lang);
  m.http = std::make_unique<HttpServer>(
      m.options.limits,
      [&m](const HttpRequest& req, HttpResponse& res) { return m.checkHeaders(req, res); },
      [&m](const HttpRequest& req, HttpResponse& res) { m.handle(req, res); },
      std::vector<std::pair<std::string, std::string>>{
          {"X-Content-Type-Options", "nosniff"},
          {"X-Frame-Options", "DENY"},
          {"Referrer-Policy", "no-referrer"},
          {"Content-Security-Policy",
           "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
           "form-action 'self'; base-uri 'none'"}},
      m.options.lang,
      [&m](const HttpRequest& req) { return requestLanguage(req, m.options.lang); });
  error = m.http->bind(m.host, port);
  if (!error.empty()) {
    m.http.reset();
    return trf(lang, "cannot listen on {}: {}", m.options.listen, error);
  }
  m.port = m.http->port();
  return {};
}

void WebServer::serve() {
  Impl& m = *impl_;
  if (m.http && !m.stopRequested) m.http->serve();
}

void WebServer::stop() {
  Impl& m = *impl_;
  m.stopRequested = true;
  if (m.http) m.http->stop();
}

// Runs on the reading thread as soon as the headers are read: the Host
// without a token, the token with one. A refused request's body is never read.
bool WebServer::Impl::checkHeaders(const HttpRequest& req, HttpResponse& res) const {
  const Lang lang = requestLanguage(req, options.lang);
  const std::vector<AccessToken> tokens = accessTokens();
  if (tokens.empty()) {
    if (knownHost(req.header("host"))) return false;
    res.status = 403;
    res.content(tr(lang, "refused: this server answers only under its own address") + "\n",
                "text/plain; charset=utf-8");
    return true;
  }
  // Opening the page once with ?token=... leaves the token in a cookie.
  if (req.method == "GET" && req.path == "/" && req.hasParam("token") &&
      tokenHolder(tokens, req.param("token"))) {
    res.status = 303;
    res.set("Set-Cookie", std::string(kCookie) + "=" + req.param("token") +
                              "; Path=/; HttpOnly; SameSite=Strict");
    res.set("Location", "/");
    return true;
  }
  if (requestHolder(req)) return false;
  res.status = 401;
  res.content(tr(lang,
                 "refused: this server needs its access token; open the page once as "
                 "/?token=<token> or send \"Authorization: Bearer <token>\"") +
                  "\n",
              "text/plain; charset=utf-8");
  return true;
}

namespace {

bool isRunId(std::string_view s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void sendAsset(HttpResponse& res, const unsigned char* data, std::size_t size, const char* type) {
  res.set("Cache-Control", "no-cache");
  res.content(std::string(reinterpret_cast<const char*>(data), size), type);
}

}  // namespace

// The page in the language of the request; ?lang= (the page's switch) is
// kept in a cookie for the requests that follow.
void WebServer::Impl::getPage(const HttpRequest& req, HttpResponse& res, const Lang& lang) {
  if (req.hasParam("lang") && Lang::byCode(req.param("lang")))
    res.set("Set-Cookie", std::string(kLanguageCookie) + "=" + std::string(lang.code()) +
                              "; Path=/; Max-Age=31536000; SameSite=Strict");
  res.set("Cache-Control", "no-cache");
  res.set("Content-Language", std::string(lang.code()));
  res.set("Vary", "Accept-Language, Cookie");
  auto text = [](const unsigned char* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
  };
  res.content(pageInLanguage(text(web_assets::index_html, web_assets::index_html_size),
                             text(web_assets::app_js, web_assets::app_js_size), lang),
              "text/html; charset=utf-8");
}

namespace {

// What a route's pattern took from the path: the run id of "{run}", the
// number of "{number}".
struct RouteMatch {
  std::string run;
  long long number = 0;
};

bool matchRoute(std::string_view pattern, std::string_view path, RouteMatch& m) {
  while (!pattern.empty() || !path.empty()) {
    if (pattern.empty() || path.empty() || pattern.front() != '/' || path.front() != '/')
      return false;
    pattern.remove_prefix(1);
    path.remove_prefix(1);
    const std::string_view want = pattern.substr(0, pattern.find('/'));
    const std::string_view got = path.substr(0, path.find('/'));
    if (want == "{run}") {
      if (!isRunId(got)) return false;
      m.run = std::string(got);
    } else if (want == "{number}") {
      if (got.empty() || got.size() > 15 ||
          !std::all_of(got.begin(), got.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
      m.number = std::stoll(std::string(got));
    } else if (want != got) {
      return false;
    }
    pattern.remove_prefix(want.size());
    path.remove_prefix(got.size());
  }
  return true;
}

}  // namespace

// One route of the server. A route that changes anything must be asked from
// the server's own page (its Origin): the check is made in handle(), from
// this column, for every such route alike; the token was checked with the
// headers.
struct WebServer::Impl::RouteRow {
  const char* method;     // GET (HEAD is answered as GET) or POST
  const char* pattern;    // segments; "{run}" a run id, "{number}" a number
  bool changesState;      // starts, stores or undoes something, or costs a run
  const char* elsewhere;  // the refusal when it does and the Origin is not the page's
  Permission permission;  // what the request's role must allow (access_tokens.h)
  void (*handle)(Impl&, const HttpRequest&, HttpResponse&, const Lang&, const RouteMatch&);
};

// The routes of the server, in one table: a new route gets the guards of
// its row and nothing else.
const std::vector<WebServer::Impl::RouteRow>& WebServer::Impl::routes() {
  using I = WebServer::Impl;
  static const std::vector<RouteRow> kRoutes = {
      {"GET", "/", false, nullptr, Permission::View,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch&) {
         m.getPage(req, res, lang);
       }},
      {"GET", "/app.css", false, nullptr, Permission::View,
       [](I&, const HttpRequest&, HttpResponse& res, const Lang&, const RouteMatch&) {
         sendAsset(res, web_assets::app_css, web_assets::app_css_size, "text/css; charset=utf-8");
       }},
      {"GET", "/app.js", false, nullptr, Permission::View,
       [](I&, const HttpRequest&, HttpResponse& res, const Lang&, const RouteMatch&) {
         sendAsset(res, web_assets::app_js, web_assets::app_js_size,
                   "text/javascript; charset=utf-8");
       }},
      {"GET", "/chart.js", false, nullptr, Permission::View,
       [](I&, const HttpRequest&, HttpResponse& res, const Lang&, const RouteMatch&) {
         sendAsset(res, web_assets::chart_min_js, web_assets::chart_min_js_size,
                   "text/javascript; charset=utf-8");
       }},
      {"GET", "/api/concepts", false, nullptr, Permission::View,
       [](I& m, const HttpRequest&, HttpResponse& res, const Lang& lang, const RouteMatch&) {
         m.getConcepts(res, lang);
       }},
      {"GET", "/api/period", false, nullptr, Permission::View,
       [](I& m, const HttpRequest&, HttpResponse& res, const Lang& lang, const RouteMatch&) {
         std::string error;
         std::string json = periodJson(m.options.db, lang, error);
         if (!error.empty()) return sendError(res, 500, error);
         sendJson(res, 200, json);
       }},
      {"GET", "/api/history", false, nullptr, Permission::View,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch&) {
         std::string error;
         const std::optional<AccessToken> owner = m.requestOwner(req);
         const Role role = owner ? owner->role : Role::Any;
         const HistoryReader reader{owner ? owner->person : kNoToken,
                                    allows(role, Permission::Submit),
                                    allows(role, Permission::Decide),
                                    allows(role, Permission::Undo)};
         std::string json =
             historyJson(m.options.db, *m.runs, lang, m.options.zone, error, reader);
         if (!error.empty()) return sendError(res, 500, error);
         sendJson(res, 200, json);
       }},
      {"POST", "/api/history/{number}/undo", true,
       N_("Refused: runs can only be undone from this server's own page."), Permission::Undo,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         std::string json;
         const int status = undoJson(m.options.db, *m.runs, at.number,
                                     m.requestHolder(req).value_or(kNoToken), lang, json);
         sendJson(res, status, json);
       }},
      {"GET", "/api/me", false, nullptr, Permission::View,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang&, const RouteMatch&) {
         m.getMe(req, res);
       }},
      {"POST", "/api/history/{number}/submit", true,
       N_("Refused: the history can only be changed from this server's own page."),
       Permission::Submit,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.postReview(req, res, at.number, "submit", lang);
       }},
      {"POST", "/api/history/{number}/approve", true,
       N_("Refused: the history can only be changed from this server's own page."),
       Permission::Decide,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.postReview(req, res, at.number, "approve", lang);
       }},
      // What approving would find: the simulation's run made again as a
      // simulation (nothing stored); it costs the server a run.
      {"POST", "/api/history/{number}/differences", true,
       N_("Refused: the differences can only be asked from this server's own page."),
       Permission::Decide,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.postDifferences(req, res, at.number, lang);
       }},
      {"POST", "/api/history/{number}/reject", true,
       N_("Refused: the history can only be changed from this server's own page."),
       Permission::Decide,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.postReview(req, res, at.number, "reject", lang);
       }},
      {"POST", "/api/runs", true, N_("Refused: runs can only be started from this server's own page."),
       Permission::Simulate,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch&) {
         m.postRun(req, res, lang);
       }},
      {"GET", "/api/runs/{run}", false, nullptr, Permission::View,
       [](I& m, const HttpRequest&, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.getRun(at.run, res, lang);
       }},
      {"GET", "/api/runs/{run}/progress", false, nullptr, Permission::View,
       [](I& m, const HttpRequest&, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.withRun(at.run, res, lang, [&](const std::shared_ptr<WebRun>& run) {
           sendJson(res, 200, runProgressJson(*run));
         });
       }},
      {"GET", "/api/runs/{run}/export", false, nullptr, Permission::View,
       [](I& m, const HttpRequest&, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.withRun(at.run, res, lang, [&](const std::shared_ptr<WebRun>& run) {
           m.getFile(run, kRunFiles[0], res, lang);
         });
       }},
      {"GET", "/api/runs/{run}/workbook", false, nullptr, Permission::View,
       [](I& m, const HttpRequest&, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.withRun(at.run, res, lang, [&](const std::shared_ptr<WebRun>& run) {
           m.getFile(run, kRunFiles[1], res, lang);
         });
       }},
      {"GET", "/api/runs/{run}/report", false, nullptr, Permission::View,
       [](I& m, const HttpRequest&, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.withRun(at.run, res, lang, [&](const std::shared_ptr<WebRun>& run) {
           m.getFile(run, kRunFiles[2], res, lang);
         });
       }},
      {"GET", "/api/runs/{run}/log", false, nullptr, Permission::View,
       [](I& m, const HttpRequest&, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.withRun(at.run, res, lang,
                   [&](const std::shared_ptr<WebRun>& run) { m.getLog(run, res, lang); });
       }},
      {"GET", "/api/runs/{run}/rows", false, nullptr, Permission::View,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.withRun(at.run, res, lang,
                   [&](const std::shared_ptr<WebRun>& run) { m.getRows(run, req, res, lang); });
       }},
      {"GET", "/api/runs/{run}/support", false, nullptr, Permission::View,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.withRun(at.run, res, lang,
                   [&](const std::shared_ptr<WebRun>& run) { m.getSupport(run, req, res, lang); });
       }},
      // The notices of a stored run: ?file=pdf|zip|xlsx, written on the
      // first ask into the run's folder.
      {"GET", "/api/runs/{run}/notices", false, nullptr, Permission::View,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.withRun(at.run, res, lang,
                   [&](const std::shared_ptr<WebRun>& run) { m.getNotices(run, req, res, lang); });
       }},
      // An explanation is a run of its own (nothing stored): it costs the
      // server like one, so only the page may ask for it.
      {"POST", "/api/runs/{run}/explain", true,
       N_("Refused: explanations can only be asked from this server's own page."),
       Permission::View,
       [](I& m, const HttpRequest& req, HttpResponse& res, const Lang& lang, const RouteMatch& at) {
         m.withRun(at.run, res, lang, [&](const std::shared_ptr<WebRun>& run) {
           m.postExplain(run, req, res, lang);
         });
       }},
  };
  return kRoutes;
}

void WebServer::Impl::handle(const HttpRequest& req, HttpResponse& res) {
  // The page's own messages, and those of the runs it starts, speak the
  // request's language.
  const Lang lang = requestLanguage(req, options.lang);
  std::string allowed;  // the methods of the routes whose pattern matches
  for (const RouteRow& route : routes()) {
    RouteMatch at;
    if (!matchRoute(route.pattern, req.path, at)) continue;
    if (req.method != route.method) {
      allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
      continue;
    }
    if (route.changesState && !ownOrigin(req))
      return sendError(res, 403, std::string(lang.text(route.elsewhere)));
    // The role of the token, for every route in this one place.
    if (!permitted(req, res, route.permission, lang)) return;
    return route.handle(*this, req, res, lang, at);
  }
  if (!allowed.empty()) {
    res.set("Allow", allowed);
    return sendError(res, 405, trf(lang, "This address takes {} only.", allowed));
  }
  res.status = 404;
  res.content(tr(lang, "not found") + "\n", "text/plain; charset=utf-8");
}

void WebServer::Impl::getConcepts(HttpResponse& res, const Lang& lang) {
  std::string error;
  auto list = runs->concepts(error, lang);
  if (!error.empty()) return sendError(res, 500, error);
  std::vector<std::string> items;
  for (const auto& [code, name] : list) {
    JsonObject o;
    o.add("code", jsonString(code));
    o.add("name", jsonString(name));
    items.push_back(o.text());
  }
  sendJson(res, 200, "{\"concepts\":" + jsonArray(items) + "}");
}

void WebServer::Impl::withRun(const std::string& id, HttpResponse& res, const Lang& lang,
                              const std::function<void(const std::shared_ptr<WebRun>&)>& then) {
  std::shared_ptr<WebRun> run = runs->find(id);
  if (!run) return sendError(res, 404, tr(lang, "No such run."));
  then(run);
}

void WebServer::Impl::getRun(const std::string& id, HttpResponse& res, const Lang& lang) {
  std::shared_ptr<WebRun> run = runs->find(id);
  if (!run)
    return sendError(res, 404, tr(lang, "No such run (the server may have been restarted)."));
  // The simulation a real run stores, its rows kept in memory like its own.
  std::shared_ptr<const ResultTable> simulation;
  std::shared_ptr<WebRun> sim;
  if (!run->request.compareTo.empty()) sim = runs->find(run->request.compareTo);
  if (sim) {
    std::string simulationExport;
    {
      std::lock_guard<std::mutex> lock(sim->mutex);
      simulationExport = sim->exportPath;
    }
    if (!simulationExport.empty()) simulation = sim->table.table(simulationExport);
  }
  const std::string json = runJson(*run, runs->waitingBefore(*run), lang, simulation);
  if (simulation) runs->tableUsed(*sim);
  runs->tableUsed(*run);
  sendJson(res, 200, json);
}

bool WebServer::Impl::permitted(const HttpRequest& req, HttpResponse& res, Permission p,
                                const Lang& lang) const {
  const std::optional<AccessToken> owner = requestOwner(req);
  // checkHeaders let through only a request with a token of its own.
  if (owner && allows(owner->role, p)) return true;
  static constexpr const char* kWhat[] = {
      N_("see this page"), N_("start a simulation"), N_("store percentages without an approval"),
      N_("submit a simulation for approval"), N_("approve or reject a simulation"),
      N_("undo a run")};
  static constexpr const char* kRoles[] = {N_("every right"), N_("preparer"), N_("approver"),
                                           N_("admin")};
  const std::string who = owner ? owner->person : std::string(kNoToken);
  const Role role = owner ? owner->role : Role::Any;
  sendError(res, 403,
            trf(lang, "Refused: {} ({}) may not {}; ask someone whose role allows it.", who,
                lang.text(kRoles[static_cast<int>(role)]), lang.text(kWhat[static_cast<int>(p)])));
  return false;
}

// Who the page speaks to and what the role allows, for its buttons (the
// server checks each request all the same).
void WebServer::Impl::getMe(const HttpRequest& req, HttpResponse& res) {
  const std::optional<AccessToken> owner = requestOwner(req);
  const Role role = owner ? owner->role : Role::Any;
  JsonObject o;
  o.add("person", jsonString(owner ? owner->person : kNoToken));
  o.add("role", jsonString(roleCode(role)));
  o.add("roles", rolesGiven() ? "true" : "false");
  static constexpr std::pair<const char*, Permission> kMay[] = {
      {"simulate", Permission::Simulate}, {"store", Permission::Store},
      {"submit", Permission::Submit},     {"decide", Permission::Decide},
      {"undo", Permission::Undo}};
  JsonObject may;
  for (const auto& [name, p] : kMay) may.add(name, allows(role, p) ? "true" : "false");
  o.add("may", may.text());
  sendJson(res, 200, o.text());
}

// A simulation submitted, approved or rejected from the page. The approval
// is a run of the queue (the simulation's settings made for real, stored
// whole or not at all); the others are one row of the history.
void WebServer::Impl::postReview(const HttpRequest& req, HttpResponse& res, long long id,
                                 const std::string& action, const Lang& lang) {
  auto f = formFields(req.body);
  const std::string person = requestHolder(req).value_or(kNoToken);
  const history::Who who{person, "web"};
  const std::string comment = field(f, "comment");
  if (comment.size() > 2000)
    return sendError(res, 400, tr(lang, "The comment is longer than 2,000 characters."));
  // The history keeps it: PostgreSQL would refuse it with an error of its own.
  if (validUtf8(comment) != comment)
    return sendError(res, 400,
                     tr(lang, "The comment is refused: it is not UTF-8 text. Type it again."));
  Status st;
  std::unique_ptr<Connection> db = openDatabase(options.db, false, st, lang);
  if (!db) return sendError(res, 500, trf(lang, "Cannot open the database: {}", st.text));
  auto refused = [&](const Status& why) {
    return sendError(res, why.number == history::kSamePerson ? 403 : 409,
                     trf(lang, "Refused: {}.", why.text));
  };
  if (action == "submit") {
    st = history::submitSimulation(*db, id, who, lang);
    if (!st.ok()) return refused(st);
    return sendJson(res, 200,
                    "{\"message\":" +
                        jsonString(trf(lang, "Run {} was submitted for approval.", id)) + "}");
  }
  if (action == "reject") {
    st = history::rejectSimulation(*db, id, who, comment, lang);
    if (!st.ok()) return refused(st);
    return sendJson(res, 200,
                    "{\"message\":" +
                        jsonString(trf(lang, "Run {} was rejected: nothing was stored.", id)) + "}");
  }
  std::optional<history::RunRecord> sim = history::approvable(*db, id, person, lang, st);
  if (!sim) return refused(st);
  db.reset();
  CheckedRequest q;
  q.conceptCode = sim->conceptCode;
  q.from = parseIsoDate(sim->periodFrom).value_or(0);
  q.to = parseIsoDate(sim->periodTo).value_or(0);
  q.year = sim->taxYear;
  q.lang = lang;
  q.person = person;
  q.force = true;  // the figures were seen; the approval compares them all
  q.again = field(f, "again") == "1";
  q.approves = id;
  q.comment = comment;
  q.filter = sim->filter;
  int status = 0;
  std::string error;
  std::shared_ptr<WebRun> run = runs->start(q, error, status);
  if (!run) return sendError(res, status, error);
  res.set("Location", "/api/runs/" + run->id);
  sendJson(res, 202, "{\"id\":" + jsonString(run->id) + "}");
}

void WebServer::Impl::postRun(const HttpRequest& req, HttpResponse& res, const Lang& lang) {
  if (req.header("content-type").rfind("application/x-www-form-urlencoded", 0) != 0)
    return sendError(res, 415, tr(lang, "Send the form as application/x-www-form-urlencoded."));
  auto f = formFields(req.body);
  RunRequest in;
  in.conceptCode = field(f, "concept");
  in.from = field(f, "from");
  in.to = field(f, "to");
  in.year = field(f, "year");
  in.employees = field(f, "employees");
  in.force = field(f, "force") == "1";
  in.simulate = field(f, "simulate") == "1";
  in.compareTo = field(f, "stores");
  in.again = field(f, "again") == "1";
  // A simulation needs its route's permission; storing one without an
  // approval needs its own.
  if (!in.simulate && !permitted(req, res, Permission::Store, lang)) return;
  CheckedRequest q;
  std::string error = checkRequest(in, q, lang);
  if (!error.empty()) return sendError(res, 400, error);
  // A real run that stores a simulation names it by its run id.
  if (!q.compareTo.empty() && (!isRunId(q.compareTo) || !runs->find(q.compareTo)))
    return sendError(res, 400,
                     tr(lang,
                        "The simulation to store is not known to this server "
                        "(it may have been restarted): simulate again."));
  // The history records who stored: the person the token belongs to.
  q.person = requestHolder(req).value_or(kNoToken);
  int status = 0;
  std::shared_ptr<WebRun> run = runs->start(q, error, status);
  if (!run) return sendError(res, status, error);
  res.set("Location", "/api/runs/" + run->id);
  sendJson(res, 202, "{\"id\":" + jsonString(run->id) + "}");
}

void WebServer::Impl::getFile(const std::shared_ptr<WebRun>& run, const RunFile& file,
                              HttpResponse& res, const Lang& lang) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    // The workbook is whole once the run's results are (the report follows).
    if (run->state == WebRun::State::Done || resultsShown(*run))
      path = (*run).*file.path;
    else if (file.path == &WebRun::exportPath)
      path = readableExport(*run);  // complete before the run's other files
  }
  if (path.empty())
    return sendError(res, 404, trf(lang, "The run has no {} (yet).", lang.text(file.what)));
  // Sent from the file while the client takes it, never read whole.
  if (!res.sendFile(path, file.contentType))
    return sendError(res, 500, trf(lang, "The {} cannot be read.", lang.text(file.what)));
  res.set("Content-Disposition", "attachment; filename=\"SRFS4-" + run->id + file.extension + "\"");
  res.set("Cache-Control", "no-store");
}

void WebServer::Impl::getLog(const std::shared_ptr<WebRun>& run, HttpResponse& res,
                             const Lang& lang) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    for (const std::string& l : run->rru) text += l + "\n";
    if (run->logCut) text += tr(lang, "(more lines in the log table RRU)") + "\n";
  }
  res.set("Cache-Control", "no-store");
  res.content(text, "text/plain; charset=utf-8");
}

// The employees of a page with their names in full from EMP (the export's
// NOMBRE is cut at 30 characters); when the database cannot be read the
// export's names stay.
void WebServer::Impl::showFullNames(std::vector<std::vector<std::string>>& page,
                                    const Lang& lang) const {
  const std::size_t code = columnOf("EMPLEADO"), name = columnOf("NOMBRE");
  std::vector<std::string> codes;
  for (const auto& row : page)
    if (code < row.size()) codes.push_back(row[code]);
  if (codes.empty()) return;
  Status st;
  std::unique_ptr<Connection> db = openDatabase(options.db, false, st, lang);
  if (!db) return;
  putFullNames(page, code, name, fullNames(*db, codes));
}

// A page of a finished run's rows: ?sort=<column>|diff&desc=1&offset=N&limit=M
// (at most kMaxPageRows), sorted by the server so that the browser never
// holds more than one page.
void WebServer::Impl::getRows(const std::shared_ptr<WebRun>& run, const HttpRequest& req,
                              HttpResponse& res, const Lang& lang) {
  constexpr std::size_t kMaxPageRows = 1000;
  auto count = [&](const char* name, std::size_t fallback, std::size_t most, std::size_t& out) {
    const std::string text = req.param(name);
    out = fallback;
    if (text.empty()) return true;
    if (text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    out = std::min<std::size_t>(std::stoul(text), most);
    return true;
  };
  std::size_t offset = 0, limit = 0, column = 0;
  int sort = kNoSort;
  const std::string sortText = req.param("sort");
  bool ok = count("offset", 0, 1u << 30, offset) && count("limit", 200, kMaxPageRows, limit);
  if (sortText == "diff")
    sort = kDifferenceColumn;
  else if (!sortText.empty()) {
    ok = ok && count("sort", 0, 1000, column);
    sort = static_cast<int>(column);
  }
  if (!ok) return sendError(res, 400, tr(lang, "The page of rows asked for is not a number."));
  std::string exportPath;
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    exportPath = readableExport(*run);
  }
  if (exportPath.empty()) return sendError(res, 409, tr(lang, "The run has not ended."));
  std::size_t total = 0;
  std::vector<std::vector<std::string>> page =
      run->table.page(exportPath, sort, req.param("desc") == "1", offset, limit, total);
  showFullNames(page, lang);
  std::vector<std::string> rows;
  for (const auto& row : page) {
    std::vector<std::string> cells;
    for (const std::string& v : row) cells.push_back(jsonString(v));
    rows.push_back(jsonArray(cells));
  }
  runs->tableUsed(*run);
  JsonObject o;
  o.add("total", std::to_string(total));
  o.add("offset", std::to_string(offset));
  o.add("rows", jsonArray(rows));
  sendJson(res, 200, o.text());
}

// An employee's explanation: an explanation run (nothing updated) for that
// employee with the run's settings, made once per run and employee. Only
// employees the run calculated.
void WebServer::Impl::postExplain(const std::shared_ptr<WebRun>& run, const HttpRequest& req,
                                  HttpResponse& res, const Lang& lang) {
  auto f = formFields(req.body);
  std::string employee = field(f, "employee");
  std::string exportPath;
  {
    std::lock_guard<std::mutex> lock(run->mutex);
    if (run->state == WebRun::State::Done) exportPath = run->exportPath;
  }
  if (exportPath.empty()) return sendError(res, 409, tr(lang, "The run has not ended."));
  // The run's export line holds the employee's percentage as it was before
  // the run (PORC ANTERIOR): the record now holds the one the run stored.
  // The rows are the ones the page reads, kept in memory once.
  bool calculated = false;
  std::optional<double> previous;
  const std::shared_ptr<const ResultTable> table = run->table.table(exportPath);
  runs->tableUsed(*run);
  const std::size_t before = titleColumn(*table, "PORC ANTERIOR", table->titles.size()),
                    code = titleColumn(*table, "EMPLEADO", 0);
  for (const std::string& line : table->lines) {
    if (lineField(line, code) != employee) continue;
    calculated = true;
    if (before < table->titles.size()) previous = logNumber(lineField(line, before));
  }
  if (!calculated) return sendError(res, 400, tr(lang, "The run did not calculate that employee."));
  std::string error;
  std::string text = explainOnce(runs->database(), *run, employee, previous, lang, error);
  if (!error.empty()) return sendError(res, 500, error);
  sendJson(res, 200,
           "{\"employee\":" + jsonString(employee) + ",\"explanation\":" + jsonString(text) + "}");
}

// The support of one employee of a stored run (?employee=CODE), or the PDF
// with the supports of all its employees; a simulation has none.
void WebServer::Impl::getSupport(const std::shared_ptr<WebRun>& run, const HttpRequest& req,
                                 HttpResponse& res, const Lang& lang) {
  const long long historyId = storedHistoryId(
      *run, res, lang, tr(lang, "The run stored nothing: only a stored run has supports."));
  if (historyId == 0) return;
  const std::string employee = req.param("employee");
  std::string pdf, error;
  const int status = supportPdfBytes(runs->database(), historyId, employee, lang,
                                     runs->drawingTurn(), pdf, error);
  if (status != 200) return sendError(res, status, error);
  const std::string name = employee.empty()
                               ? "soportes-corrida-" + std::to_string(historyId) + ".pdf"
                               : "soporte-" + supportFileName(employee) + ".pdf";
  res.set("Content-Disposition", "attachment; filename=\"" + name + "\"");
  res.set("Cache-Control", "no-store");
  res.content(pdf, "application/pdf");
}

// The notices of a stored run: its letters in one PDF, one each in a zip
// file, or the workbook for mail merge, in the request's language.
void WebServer::Impl::getNotices(const std::shared_ptr<WebRun>& run, const HttpRequest& req,
                                 HttpResponse& res, const Lang& lang) {
  const long long historyId = storedHistoryId(
      *run, res, lang, tr(lang, "The run stored nothing: only a stored run has notices."));
  if (historyId == 0) return;
  NoticesFile file;
  std::string error;
  const int status =
      noticesFile(runs->database(), *run, historyId, req.param("file"), lang, runs->drawingTurn(),
                  file, error);
  if (status != 200) return sendError(res, status, error);
  if (!res.sendFile(file.path, file.contentType))
    return sendError(res, 500, tr(lang, "The notices cannot be read."));
  res.set("Content-Disposition", "attachment; filename=\"" + file.downloadName + "\"");
  res.set("Cache-Control", "no-store");
}

// The differences since a simulation, for its approver: how many employees'
// results differ today, each with the simulated and today's percentage (the
// first kMaxShown of them, and how many more).
void WebServer::Impl::postDifferences(const HttpRequest& req, HttpResponse& res, long long id,
                                      const Lang& lang) {
  constexpr std::size_t kMaxShown = 1000;
  Status st;
  std::unique_ptr<Connection> db = openDatabase(options.db, false, st, lang);
  if (!db) return sendError(res, 500, trf(lang, "Cannot open the database: {}", st.text));
  const std::string person = requestHolder(req).value_or(kNoToken);
  const SimulationCheck check = checkSimulation(*db, options.db, id, person, lang);
  if (!check.status.ok()) return sendError(res, 409, trf(lang, "Refused: {}.", check.status.text));
  std::vector<std::string> items;
  for (std::size_t i = 0; i < check.differences.size() && i < kMaxShown; ++i) {
    const ResultDifference& d = check.differences[i];
    JsonObject o;
    o.add("employee", jsonString(d.employee));
    o.add("simulated", d.simulated ? jsonString(localPercentHundredths(lang, d.simulated->hundredths))
                                   : "null");
    o.add("today", d.today ? jsonString(localPercentHundredths(lang, d.today->hundredths)) : "null");
    o.add("text", jsonString(differenceText(d, lang)));
    items.push_back(o.text());
  }
  JsonObject o;
  o.add("message", jsonString(checkLines(check, id, lang, 0).front()));
  o.add("count", std::to_string(check.differences.size()));
  o.add("today", std::to_string(check.today));
  o.add("differences", jsonArray(items));
  o.add("more", std::to_string(check.differences.size() - items.size()));
  sendJson(res, 200, o.text());
}

}  // namespace srfs4::app

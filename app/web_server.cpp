// The HTTP server of `srfs4 serve` (cpp-httplib).
//
// Safety: without a token only a loopback address is served, and only
// requests whose Host is that address (a page of another site cannot reach
// the server through a name of its own). With a token every request must
// carry it (cookie set by opening the page once with ?token=..., or the
// header "Authorization: Bearer ..."). Requests that start runs must come
// from the server's own page (Origin). Files are served by run id and known
// names only, never by a path from the request.
#include "app/web_server.h"

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <fstream>
#include <sstream>
#include <string_view>

#include "app/web_explain.h"
#include "app/web_jobs.h"
#include "app/web_json.h"
#include "core/daynum.h"
#include "host/connection.h"
#include "web_assets.h"

namespace srfs4::app {

namespace {

// Answers the browser page over HTTP with its assets, the JSON interface and the files of each
// run. bind comes first: it checks the options and the database, creates the run store, registers
// the routes and takes the port. serve then blocks in the listening loop until stop is called from
// another thread. Each request passes the pre-routing check before a route sees it. Route handlers
// look up a run by its id in the shared WebRuns and read its changing fields under that run's own
// mutex.
constexpr const char* kCookie = "srfs4_token";
constexpr std::size_t kMaxBody = 256 * 1024;  // a list of a few thousand codes

// Compares without stopping at the first difference, so that the time a
// refusal takes tells nothing about the token.
bool sameSecret(const std::string& a, const std::string& b) {
  // The difference in length has to be recorded here: for "ab" against "abc" the loop, which runs
  // over a, finds nothing different, and only this 1 refuses it. Callers pass the text from the
  // request as a.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  return diff == 0;
}

// Walks the pieces between semicolons, drops their leading blanks and returns the value of the
// first cookie of that name. A missing cookie and one with an empty value both give an empty text.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
  std::string all = req.get_header_value("Cookie");
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find(';', pos);
    if (end == std::string::npos) end = all.size();
    std::string part = all.substr(pos, end - pos);
    std::size_t first = part.find_first_not_of(' ');
    if (first != std::string::npos) part = part.substr(first);
    // The equals sign is part of the comparison, so a cookie whose name merely begins with the
    // wanted one does not match.
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns a plus into a blank and %XX into one byte, so "a%2Cb+c" gives "a,b c". A percent sign
// without two hexadecimal digits after it is kept as it stands instead of failing the whole text.
std::string urlDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 &&
               hexValue(s[i + 2]) >= 0) {
      // For %2C this is 2 * 16 + 12 = 44, the comma. The step of 2 skips the digits; the loop
      // itself skips the percent sign.
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The fields of an application/x-www-form-urlencoded body.
std::multimap<std::string, std::string> formFields(const std::string& body) {
  std::multimap<std::string, std::string> fields;
  std::size_t pos = 0;
  // The end position itself is allowed, so an empty body or one ending in an ampersand yields a
  // last empty part, which is skipped; pos then moves past the end and the loop stops.
  while (pos <= body.size()) {
    std::size_t amp = body.find('&', pos);
    if (amp == std::string::npos) amp = body.size();
    std::string_view part(body.data() + pos, amp - pos);
    if (!part.empty()) {
      // The split comes before the decoding, so an encoded %26 or %3D inside a value stays data
      // and does not start a new field. Only the first equals sign separates; later ones belong to
      // the value.
      std::size_t eq = part.find('=');
      if (eq == std::string_view::npos)
        fields.emplace(urlDecode(part), "");
      else
        fields.emplace(urlDecode(part.substr(0, eq)), urlDecode(part.substr(eq + 1)));
    }
    pos = amp + 1;
  }
  return fields;
}

// A field that was not sent reads the same as one sent empty; telling which fields are needed is
// left to the callers' checks.
std::string field(const std::multimap<std::string, std::string>& f, const std::string& name) {
  auto it = f.find(name);
  return it == f.end() ? std::string() : it->second;
}

// Run answers change from one request to the next, hence no-store: the browser must not show an
// earlier state from its cache.
void sendJson(httplib::Response& res, int status, const std::string& json) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(json, "application/json; charset=utf-8");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
  sendJson(res, status, "{\"error\":" + jsonString(message) + "}");
}

const char* stateName(WebRun::State s) {
  switch (s) {
    case WebRun::State::Running: return "running";
    case WebRun::State::Done: return "done";
    case WebRun::State::Failed: return "failed";
  }
  return "failed";
}

// The procedure's own messages among the run's log lines: the period and
// UVT errors and the notice that nobody was calculated.
bool procedureMessage(const std::string& line) {
  // The first text may stand anywhere in the line, while the other two must begin it: rfind with
  // position 0 tests only the start.
  return line.find("Fechas para el recalculo MAL DEFINIDAS") != std::string::npos ||
         line.rfind("Tabla ESSO ValorUVT No encontrado", 0) == 0 ||
         line.rfind("Calculos no realizados", 0) == 0;
}

// Holds the run's mutex until the text is complete, so the state, the counts and the messages all
// belong to the same moment of the run.
std::string runJson(const WebRun& run) {
  std::lock_guard<std::mutex> lock(run.mutex);
  JsonObject o;
  o.add("id", jsonString(run.id));
  o.add("state", jsonString(stateName(run.state)));
  JsonObject q;
  q.add("concept", jsonString(run.request.conceptCode));
  q.add("from", jsonString(isoDate(run.request.from)));
  q.add("to", jsonString(isoDate(run.request.to)));
  q.add("year", jsonString(run.request.year));
  std::vector<std::string> codes;
  // Each code is quoted here because jsonArray joins its values as they are.
  for (const std::string& c : run.request.codes) codes.push_back(jsonString(c));
  q.add("employees", jsonArray(codes));
  o.add("request", q.text());
  o.add("total", std::to_string(run.total));
  o.add("processed", std::to_string(run.processed));
  o.add("current", jsonString(run.current));
  o.add("failure", jsonString(run.failure));
  std::vector<std::string> messages;
  // Only the procedure's own messages travel with the state; the whole log has its own route, and
  // here just its line count is sent.
  for (const std::string& l : run.rru)
    if (procedureMessage(l)) messages.push_back(jsonString(l));
  o.add("messages", jsonArray(messages));
  o.add("periodError", run.periodError ? "true" : "false");
  o.add("logLines", std::to_string(run.rru.size()));
  // These members exist only in the answer for a finished run, so a reader must look at the state
  // before using them.
  if (run.state == WebRun::State::Done) {
    o.add("calculated", std::to_string(run.calculated));
    ExportTable t = readExportTable(run.exportPath);
    std::vector<std::string> titles;
    for (const std::string& s : t.titles) titles.push_back(jsonString(s));
    o.add("titles", jsonArray(titles));
    std::vector<std::string> rows;
    for (const auto& row : t.rows) {
      std::vector<std::string> cells;
      for (const std::string& s : row) cells.push_back(jsonString(s));
      rows.push_back(jsonArray(cells));
    }
    o.add("rows", jsonArray(rows));
    // The page receives the address of a route, not the path of the file on disk. For the
    // workbook, null says that there is none.
    o.add("export", jsonString("/api/runs/" + run.id + "/export"));
    o.add("workbook", run.workbookPath.empty() ? "null"
                                               : jsonString("/api/runs/" + run.id + "/workbook"));
  }
  o.add("report", "null");
  return o.text();
}

}  // namespace

// Returns an empty text on success, otherwise the message to show. The port is set only on
// success, but the host may already have been changed when the port turns out to be wrong.
std::string parseListen(const std::string& listen, std::string& host, int& port) {
  std::string portText;
  if (!listen.empty() && listen.front() == '[') {
    // Brackets let an IPv6 address contain colons. In "[::1]:80" the closing bracket is at 4, so
    // the host is the 3 characters from 1 and the port starts at 6.
    std::size_t close = listen.find(']');
    if (close == std::string::npos || close + 1 >= listen.size() || listen[close + 1] != ':')
      return "--listen '" + listen + "' is not [ADDRESS]:PORT";
    host = listen.substr(1, close - 1);
    portText = listen.substr(close + 2);
  } else {
    // The last colon must also be the first. A bare "::1:80" is refused because nothing tells
    // where the address ends and the port begins.
    std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0 || listen.find(':') != colon)
      return "--listen '" + listen + "' is not ADDRESS:PORT";
    host = listen.substr(0, colon);
    portText = listen.substr(colon + 1);
  }
  // Five digits at most keep the sum below at 99999 or less, so it cannot overflow before the
  // check against 65535.
  if (host.empty() || portText.empty() || portText.size() > 5)
    return "--listen '" + listen + "' is not ADDRESS:PORT";
  int p = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') return "--listen '" + listen + "': the port is not a number";
    p = p * 10 + (c - '0');
  }
  if (p > 65535) return "--listen '" + listen + "': the port is above 65535";
  // Port 0 is accepted and has a meaning of its own: bind then lets the system choose a free port.
  port = p;
  return {};
}

// Judges the text alone and resolves no names, so another name that leads to this machine does not
// count as loopback.
bool isLoopback(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  if (host.rfind("127.", 0) != 0) return false;
  // 127.a.b.c with numbers only.
  int dots = 0;
  // Letters are refused, so a host name that only starts with "127." does not pass. The short form
  // 127.1 is refused as well, having one dot instead of three.
  for (char c : host) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

// The route handlers keep the address of this object, so it must not move while the server exists;
// WebServer holds it through a pointer for that reason among others.
struct WebServer::Impl {
  ServeOptions options;
  std::string host;
  int port = 0;
  httplib::Server server;
  std::unique_ptr<WebRuns> runs;
  // Atomic because serve and stop are meant to run on different threads and agree through these
  // two flags.
  std::atomic<bool> serving{false}, stopRequested{false};

  // The Host header values under which the server knows itself.
  bool knownHost(const std::string& h) const {
    // The port here is the one really bound, read at each request, so it is right even when port 0
    // was asked for.
    std::string p = ":" + std::to_string(port);
    if (h == host + p || h == "[" + host + "]" + p) return true;
    if (isLoopback(host)) return h == "localhost" + p || h == "127.0.0.1" + p || h == "[::1]" + p;
    return false;
  }

  // The server's own page sends the Origin http://<Host> (https://<Host>
  // behind a TLS proxy that keeps the Host).
  bool ownOrigin(const httplib::Request& req) const {
    std::string origin = req.get_header_value("Origin");
    std::string h = req.get_header_value("Host");
    // A request without an Origin header is refused too, so a client other than a browser has to
    // send one that matches its Host.
    return !origin.empty() && !h.empty() && (origin == "http://" + h || origin == "https://" + h);
  }

  void routes();
};

WebServer::WebServer(ServeOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

// The server is told to stop before the runs are released, since its handlers use them.
WebServer::~WebServer() {
  stop();
  impl_->runs.reset();  // waits for the runs in progress
}

int WebServer::port() const { return impl_->port; }

// An IPv6 address goes back into brackets so that its colons stay apart from the one before the
// port. Before bind succeeds the port in the result is 0.
std::string WebServer::url() const {
  bool v6 = impl_->host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + impl_->host + "]" : impl_->host) + ":" +
         std::to_string(impl_->port) + "/";
}

// Returns an empty text on success, otherwise the message to show. The options are checked before
// the database is opened and the port is taken last, so a wrong setting never leaves a listening
// socket behind.
std::string WebServer::bind() {
  Impl& m = *impl_;
  int port = 0;
  std::string error = parseListen(m.options.listen, m.host, port);
  if (!error.empty()) return error;
  if (!isLoopback(m.host) && m.options.token.empty())
    return "listening on " + m.host +
           " needs an access token: set SRFS4_TOKEN (or --token-file); without one only a "
           "loopback address (127.0.0.1) is served";
  if (m.options.db.empty()) return "--db is required";
  {
    // The database must open and hold the host tables before anything is served.
    Status st;
    // This connection serves the check alone and closes at the end of the block.
    std::unique_ptr<Connection> db = openDatabase(m.options.db, false, st);
    if (!db) return "cannot open the database " + m.options.db + ": " + st.text;
    st = checkSchema(*db);
    if (!st.ok()) return st.text;
  }
  // Must exist before any request arrives: the handlers use runs without testing it for null.
  m.runs = std::make_unique<WebRuns>(m.options.db, m.options.out);
  m.routes();
  m.server.set_payload_max_length(kMaxBody);
  m.server.set_read_timeout(10, 0);
  // With port 0 the system picks the port; the number it returns is stored so that url and the
  // Host check use the real one.
  if (port == 0) {
    int bound = m.server.bind_to_any_port(m.host);
    if (bound <= 0) return "cannot listen on " + m.options.listen;
    m.port = bound;
  } else {
    if (!m.server.bind_to_port(m.host, port)) return "cannot listen on " + m.options.listen;
    m.port = port;
  }
  return {};
}

void WebServer::serve() {
  Impl& m = *impl_;
  // The order matters. serve sets serving and then reads stopRequested, while stop sets
  // stopRequested and then reads serving. Whichever comes first, at least one side sees the other:
  // either serve never starts listening, or stop waits until the server runs and then ends it.
  m.serving = true;
  if (!m.stopRequested) m.server.listen_after_bind();
  m.serving = false;
}

// A stop that comes while serve() is only starting waits until the server
// runs, so that it is never lost (the server would then serve for ever).
void WebServer::stop() {
  Impl& m = *impl_;
  // The flag is never reset, so once stopped the server cannot be served again; a later serve
  // returns at once.
  m.stopRequested = true;
  while (m.serving && !m.server.is_running()) std::this_thread::yield();
  if (m.server.is_running()) m.server.stop();
}

void WebServer::Impl::routes() {
  using httplib::Request;
  using httplib::Response;

  // Runs ahead of the routes: Handled sends the response as it is, Unhandled lets the request go
  // on to its route. The headers are set first so that refusals carry them as well.
  server.set_pre_routing_handler([this](const Request& req, Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
                   "form-action 'self'; base-uri 'none'");
    if (options.token.empty()) {
      if (!knownHost(req.get_header_value("Host"))) {
        res.status = 403;
        res.set_content("refused: this server answers only under its own address\n",
                        "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    }
    // Opening the page once with ?token=... leaves the token in a cookie.
    if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
      // A wrong token in the address is not refused here; the request goes on to the check below,
      // where a valid cookie or header can still admit it.
      if (sameSecret(req.get_param_value("token"), options.token)) {
        // The redirect to the plain address makes the browser load the page again without the
        // token in its address bar.
        res.status = 303;
        // No lifetime is given, so the cookie lasts for the browser session; HttpOnly keeps it out
        // of reach of the page's scripts.
        res.set_header("Set-Cookie", std::string(kCookie) + "=" + options.token +
                                         "; Path=/; HttpOnly; SameSite=Strict");
        res.set_header("Location", "/");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    std::string given = cookieValue(req, kCookie);
    std::string auth = req.get_header_value("Authorization");
    // The header counts only when there is no cookie, so a request with an outdated cookie is
    // refused even if its header is right. The 7 is the length of "Bearer " with its blank.
    if (given.empty() && auth.rfind("Bearer ", 0) == 0) given = auth.substr(7);
    if (!given.empty() && sameSecret(given, options.token))
      return httplib::Server::HandlerResponse::Unhandled;
    res.status = 401;
    res.set_content("refused: this server needs its access token; open the page once as "
                    "/?token=<token> or send \"Authorization: Bearer <token>\"\n",
                    "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });

  auto asset = [this](const char* path, const unsigned char* data, std::size_t size,
                      const char* type) {
    // The handler keeps only the pointer and the size, so the asset data must live as long as the
    // server. With no-cache the browser may store the asset but must ask again before using it.
    server.Get(path, [data, size, type](const Request&, Response& res) {
      res.set_header("Cache-Control", "no-cache");
      res.set_content(reinterpret_cast<const char*>(data), size, type);
    });
  };
  asset("/", web_assets::index_html, web_assets::index_html_size, "text/html; charset=utf-8");
  asset("/app.css", web_assets::app_css, web_assets::app_css_size, "text/css; charset=utf-8");
  asset("/app.js", web_assets::app_js, web_assets::app_js_size,
        "text/javascript; charset=utf-8");

  server.Get("/api/concepts", [this](const Request&, Response& res) {
    std::string error;
    // Read from the database at each request, so a concept added while the server runs appears
    // without a restart.
    auto list = runs->concepts(error);
    if (!error.empty()) return sendError(res, 500, error);
    std::vector<std::string> items;
    for (const auto& [code, name] : list) {
      JsonObject o;
      o.add("code", jsonString(code));
      o.add("name", jsonString(name));
      items.push_back(o.text());
    }
    sendJson(res, 200, "{\"concepts\":" + jsonArray(items) + "}");
  });

  // The checks go from the headers to the form and then to the run store, each with its own
  // status, so nothing is started until the whole request has been accepted.
  server.Post("/api/runs", [this](const Request& req, Response& res) {
    if (!ownOrigin(req))
      return sendError(res, 403,
                       "Refused: runs can only be started from this server's own page.");
    // Only the beginning is compared, because browsers may add a parameter such as a charset after
    // the type.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
      return sendError(res, 415, "Send the form as application/x-www-form-urlencoded.");
    auto f = formFields(req.body);
    RunRequest in;
    in.conceptCode = field(f, "concept");
    in.from = field(f, "from");
    in.to = field(f, "to");
    in.year = field(f, "year");
    in.employees = field(f, "employees");
    CheckedRequest q;
    std::string error = checkRequest(in, q);
    if (!error.empty()) return sendError(res, 400, error);
    int status = 0;
    // A null result means that nothing was started; error and status then say why and are passed
    // on as they are.
    std::shared_ptr<WebRun> run = runs->start(q, error, status);
    if (!run) return sendError(res, status, error);
    res.set_header("Location", "/api/runs/" + run->id);
    // 202 rather than 200, because the run goes on in its own thread after this answer; the page
    // follows it by asking for the id.
    sendJson(res, 202, "{\"id\":" + jsonString(run->id) + "}");
  });

  server.Get(R"(/api/runs/([0-9a-f]{16}))", [this](const Request& req, Response& res) {
    // The shared pointer keeps the run alive for the rest of the handler even if the store forgets
    // it meanwhile.
    std::shared_ptr<WebRun> run = runs->find(req.matches[1]);
    if (!run) return sendError(res, 404, "No such run (the server may have been restarted).");
    sendJson(res, 200, runJson(*run));
  });

  // The files of a finished run, each under a fixed name: the export file
  // and the workbook beside it.
  struct RunFile {
    const char* pattern;
    // A pointer to member selects which path of the run a route serves, so one handler does for
    // both files.
    std::string WebRun::*path;
    const char* what;
    const char* extension;
    const char* contentType;
  };
  // Static because the handlers below keep references to these entries and use them long after
  // routes has returned.
  static const RunFile kRunFiles[] = {
      {R"(/api/runs/([0-9a-f]{16})/export)", &WebRun::exportPath, "export file", ".txt",
       "text/plain; charset=utf-8"},
      {R"(/api/runs/([0-9a-f]{16})/workbook)", &WebRun::workbookPath, "workbook", ".xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
  };
  for (const RunFile& file : kRunFiles) {
    server.Get(file.pattern, [this, &file](const Request& req, Response& res) {
      std::shared_ptr<WebRun> run = runs->find(req.matches[1]);
      if (!run) return sendError(res, 404, "No such run.");
      std::string path;
      {
        // Only the path is copied under the mutex; the file is read after it is released, so a
        // large file does not hold up the run or other requests for it.
        std::lock_guard<std::mutex> lock(run->mutex);
        if (run->state == WebRun::State::Done) path = (*run).*file.path;
      }
      if (path.empty())
        return sendError(res, 404, std::string("The run has no ") + file.what + " (yet).");
      std::ifstream in(path, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      // Tests the input stream, which is in a failed state when the file could not be opened, for
      // instance because it was removed after the run.
      if (!in) return sendError(res, 500, std::string("The ") + file.what + " cannot be read.");
      res.set_header("Content-Disposition",
                     "attachment; filename=\"SRFS4-" + run->id + file.extension + "\"");
      res.set_header("Cache-Control", "no-store");
      res.set_content(bytes.str(), file.contentType);
    });
  }

  server.Get(R"(/api/runs/([0-9a-f]{16})/log)", [this](const Request& req, Response& res) {
    std::shared_ptr<WebRun> run = runs->find(req.matches[1]);
    if (!run) return sendError(res, 404, "No such run.");
    std::string text;
    {
      std::lock_guard<std::mutex> lock(run->mutex);
      // Works in any state of the run: while it is in progress the answer holds the lines written
      // so far.
      for (const std::string& l : run->rru) text += l + "\n";
      if (run->logCut) text += "(more lines in the log table RRU)\n";
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(text, "text/plain; charset=utf-8");
  });

  // An employee's explanation: an explanation run (nothing updated) for that
  // employee with the run's settings. Only employees the run calculated.
  server.Post(R"(/api/runs/([0-9a-f]{16})/explain)", [this](const Request& req, Response& res) {
    if (!ownOrigin(req))
      return sendError(res, 403, "Refused: explanations can only be asked from this server's own page.");
    std::shared_ptr<WebRun> run = runs->find(req.matches[1]);
    if (!run) return sendError(res, 404, "No such run.");
    auto f = formFields(req.body);
    std::string employee = field(f, "employee");
    CheckedRequest q;
    std::string exportPath;
    {
      // The path is taken only from a finished run, so a run in progress and a failed one both
      // leave it empty and are answered with 409.
      std::lock_guard<std::mutex> lock(run->mutex);
      if (run->state == WebRun::State::Done) exportPath = run->exportPath;
      q = run->request;
    }
    if (exportPath.empty()) return sendError(res, 409, "The run has not ended.");
    bool calculated = false;
    // The first field of each exported row is compared with the code sent, which must match
    // exactly. The loop's reference to rows keeps the temporary table alive until the loop ends.
    for (const auto& row : readExportTable(exportPath).rows)
      calculated = calculated || (!row.empty() && row[0] == employee);
    if (!calculated) return sendError(res, 400, "The run did not calculate that employee.");
    std::string error;
    // Runs within the request, so the answer waits for the explanation; the run's mutex is not
    // held meanwhile.
    std::string text = explainEmployee(runs->database(), q, employee, error);
    if (!error.empty()) return sendError(res, 500, error);
    sendJson(res, 200, "{\"employee\":" + jsonString(employee) +
                           ",\"explanation\":" + jsonString(text) + "}");
  });

  server.set_error_handler([](const Request&, Response& res) {
    // Fills in a text only where none was set, so the JSON errors and refusals written by the
    // handlers reach the client unchanged.
    if (res.body.empty()) {
      res.set_content(res.status == 404 ? "not found\n" : "refused\n", "text/plain; charset=utf-8");
    }
  });
  server.set_exception_handler([](const Request&, Response& res, std::exception_ptr ep) {
    std::string what = "internal error";
    try {
      // Rethrowing is the way to reach the text of a stored exception; anything not derived from
      // std::exception keeps the general message.
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    sendError(res, 500, what);
  });
}

}  // namespace srfs4::app

// The HTTP server of `srfs4 serve`: one thread that reads and writes every
// connection without blocking, and a few workers that answer whole requests.
//
// A connection is, in turn: Reading (its next request, within the request
// deadline), Working (a worker answers it; nothing is read meanwhile),
// Writing (the answer, while the client takes it) and, after an answer that
// ends the connection, Draining (what the client still sends is read and
// dropped for a moment, so that closing does not reset the connection
// before the client has read the answer).
#include "server/http_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace srfs4::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 16 * 1024;
// One piece at a time is held per connection, so a large file costs this much memory and not its
// whole size.
constexpr std::size_t kFilePiece = 64 * 1024;  // of a file body, read while the client takes it
constexpr auto kDrainTime = std::chrono::seconds(2);
// While the process has no descriptor left, the listening socket stays readable and poll() would
// return at once, over and over. Leaving the socket out for this long avoids that spin.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// A deadline can be noticed about this much late. Answers and stop() do not wait for it, as they
// write to the wake pipe.
constexpr int kPollMillis = 200;        // how often deadlines are looked at
constexpr int kAcceptBatch = 64;        // connections taken per turn of the loop
constexpr rlim_t kReservedFiles = 128;  // files kept for the runs (databases, exports)

// Gives -1 for a character that is not a hexadecimal digit, which urlDecode() tests before it uses
// the value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Changes ASCII letters only and does not depend on the locale, which is what comparing header
// names needs.
std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A status without a case still gets a word, so the status line stays well formed.
const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 202:
      return "Accepted";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
  }
  return "Status";
}

// A header value cannot end the header early (no CR or LF from any text).
std::string headerSafe(const std::string& v) {
  std::string out = v;
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// The time now as HTTP writes it: "Mon, 04 Jan 2027 14:21:53 GMT".
std::string httpDate() {
  // The names are spelled out here because strftime() would take them from the locale, while HTTP
  // wants them in English.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::gmtime_r(&now, &t);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[t.tm_wday % 7],
                t.tm_mday, kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min,
                t.tm_sec);
  return text;
}

// A header name as HTTP allows it: one or more token characters (no blanks,
// no controls, no separators).
bool isTokenName(std::string_view name) {
  // An empty name is refused here. A blank is not in the list below, so "Host : x" and a
  // continuation line that begins with a blank are refused too.
  if (name.empty()) return false;
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// A header value without controls (a tab is allowed), so that no NUL or
// bare CR reaches what reads it.
bool isCleanValue(std::string_view value) {
  for (char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

// The response's status line and headers, and its body unless `head`
// (the body of a file is sent apart, piece by piece).
std::string serialize(const HttpResponse& res, bool close,
                      const std::vector<std::pair<std::string, std::string>>& common,
                      bool head = false) {
  std::string out =
      "HTTP/1.1 " + std::to_string(res.status) + " " + reasonPhrase(res.status) + "\r\n";
  out += "Date: " + httpDate() + "\r\n";
  // A header that the response sets itself replaces the common one of the same name, whatever the
  // case of its letters. Without this both would be sent.
  auto own = [&](const std::string& name) {
    std::string l = lowerCase(name);
    return std::any_of(res.headers.begin(), res.headers.end(),
                       [&](const auto& h) { return lowerCase(h.first) == l; });
  };
  for (const auto& [name, value] : common)
    if (!own(name)) out += name + ": " + headerSafe(value) + "\r\n";
  for (const auto& [name, value] : res.headers) out += name + ": " + headerSafe(value) + "\r\n";
  // The length is that of the full body even when `head` leaves the body out, as HTTP wants for
  // HEAD. For a file it is the size taken when it was opened, and nextPiece() has to deliver just
  // that many bytes.
  const std::size_t length = res.file ? res.file->size : res.body.size();
  out += "Content-Length: " + std::to_string(length) + "\r\n";
  out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  if (!head && !res.file) out += res.body;
  return out;
}

// The added newline is part of the body and so is counted in Content-Length.
HttpResponse textResponse(int status, const std::string& text) {
  HttpResponse res;
  res.status = status;
  res.content(text + "\n", "text/plain; charset=utf-8");
  return res;
}

// Reads the request line and the headers (`head`, without the blank line
// after them). Returns 0, or the status of the refusal with `why` (413, a
// body over `maxBody`, without words: they are said in the request's language).
int parseHead(std::string_view head, std::size_t maxBody, const Lang& lang, HttpRequest& req,
              std::size_t& bodyLength, bool& expectContinue, std::string& why) {
  // Lines end at LF, with or without a CR before it. The loop runs at least once, even for an
  // empty head, so lines.front() below exists.
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos <= head.size();) {
    std::size_t nl = head.find('\n', pos);
    if (nl == std::string_view::npos) nl = head.size();
    std::string_view line = head.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = nl + 1;
  }
  // Set ahead as the reason for the plain 400 returns that follow; more specific refusals replace
  // it, and it is cleared at the end.
  why = tr(lang, "Refused: the request is not HTTP/1.1.");
  std::string_view first = lines.front();
  std::size_t sp1 = first.find(' ');
  std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : first.find(' ', sp1 + 1);
  // Exactly two spaces are wanted: "GET /a HTTP/1.1" passes, while "GET /a b HTTP/1.1" has a third
  // and is refused.
  if (sp2 == std::string_view::npos || first.find(' ', sp2 + 1) != std::string_view::npos)
    return 400;
  req.method = std::string(first.substr(0, sp1));
  std::string_view target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = first.substr(sp2 + 1);
  if (req.method.empty() || !std::all_of(req.method.begin(), req.method.end(),
                                         [](char c) { return c >= 'A' && c <= 'Z'; }))
    return 400;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    why = tr(lang, "Refused: only HTTP/1.1 and HTTP/1.0 are served.");
    return version.rfind("HTTP/", 0) == 0 ? 505 : 400;
  }
  if (target.empty() || target.front() != '/') {
    why = tr(lang, "Refused: the request target is not a path.");
    return 400;
  }
  // Path and query are kept as they came, still encoded. For "/runs?id=7" the path is "/runs" and
  // the query "id=7"; decoding is left to param() and hasParam().
  std::size_t q = target.find('?');
  req.path = std::string(target.substr(0, q));
  req.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));

  bool haveLength = false;
  int hosts = 0;
  bodyLength = 0;
  expectContinue = false;
  std::string connection;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::size_t colon = line.find(':');
    if (line.empty() || colon == std::string_view::npos || !isTokenName(line.substr(0, colon)) ||
        !isCleanValue(line.substr(colon + 1))) {
      why = tr(lang, "Refused: a header line is malformed.");
      return 400;
    }
    std::string name = lowerCase(line.substr(0, colon));
    std::string value(trimmed(line.substr(colon + 1)));
    if (name == "host" && ++hosts > 1) {
      why = tr(lang, "Refused: the request has more than one Host header.");
      return 400;
    }
    if (name == "content-length") {
      // At most 15 digits, so stoull() can neither overflow nor throw. A sign, a blank inside or a
      // list such as "5, 5" fails the digit test.
      if (value.empty() || value.size() > 15 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        why = tr(lang, "Refused: the Content-Length is not a number.");
        return 400;
      }
      std::size_t n = std::stoull(value);
      // A repeated length is accepted when it says the same. Two different ones would leave it
      // unclear where this request ends and the next begins.
      if (haveLength && n != bodyLength) {
        why = tr(lang, "Refused: the request has two different Content-Length headers.");
        return 400;
      }
      haveLength = true;
      bodyLength = n;
    } else if (name == "transfer-encoding") {
      // Refused rather than ignored: the body's end would be unknown, and its bytes would be read
      // as the next request.
      why = tr(lang, "Refused: a body in chunks is not accepted; send it with a Content-Length.");
      return 501;
    } else if (name == "expect") {
      expectContinue = lowerCase(value) == "100-continue";
    } else if (name == "connection") {
      connection = lowerCase(value);
    }
    // Names are stored in lower case, which HttpRequest::header() relies on.
    req.headers.emplace_back(std::move(name), std::move(value));
  }
  // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes it unless told to keep it.
  req.keepAlive = version == "HTTP/1.1" ? connection.find("close") == std::string::npos
                                        : connection.find("keep-alive") != std::string::npos;
  why.clear();
  // The size is judged last, when all headers are stored, so that the caller can find the
  // request's language for the 413 message.
  return bodyLength > maxBody ? 413 : 0;
}

// The text has no port, so connections from one address share one count. An IPv4 client seen
// through an IPv6 socket is written from the last 4 of its 16 bytes, in the same form as on an
// IPv4 socket. Another address family gives an empty text.
std::string peerText(const sockaddr_storage& sa) {
  char text[INET6_ADDRSTRLEN] = "";
  if (sa.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&sa);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
  } else if (sa.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&sa);
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr))
      inet_ntop(AF_INET, reinterpret_cast<const unsigned char*>(&a->sin6_addr) + 12, text,
                sizeof text);
    else
      inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
  }
  return text;
}

}  // namespace

// Decodes in one pass, so a decoded character is not decoded again: "a%2Bb+c" becomes "a+b c". A
// percent sign without two hexadecimal digits after it stays as it is, as in "100%".
std::string urlDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 &&
               hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The comparison is exact, so ask for the name in lower case. With a repeated header the first
// value is returned, and a missing one cannot be told from an empty one.
std::string HttpRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (n == name) return v;
  return {};
}

// True for a parameter without a value as well, such as "b" in "a=1&b", which param() alone cannot
// tell from a missing one.
bool HttpRequest::hasParam(const std::string& name) const {
  std::size_t pos = 0;
  while (pos <= query.size()) {
    std::size_t amp = query.find('&', pos);
    if (amp == std::string::npos) amp = query.size();
    std::string part = query.substr(pos, amp - pos);
    if (urlDecode(part.substr(0, part.find('='))) == name) return true;
    pos = amp + 1;
  }
  return false;
}

// The query is split at '&' and '=' before decoding, so "%26" or "%3D" inside a value does not cut
// it. Of a repeated parameter the first is taken.
std::string HttpRequest::param(const std::string& name) const {
  std::size_t pos = 0;
  while (pos <= query.size()) {
    std::size_t amp = query.find('&', pos);
    if (amp == std::string::npos) amp = query.size();
    std::string part = query.substr(pos, amp - pos);
    std::size_t eq = part.find('=');
    if (urlDecode(part.substr(0, eq)) == name)
      return eq == std::string::npos ? std::string() : urlDecode(part.substr(eq + 1));
    pos = amp + 1;
  }
  return {};
}

// Finds the header whatever the case of its letters and replaces its value, so setting a name
// again does not send it twice. The spelling used first is kept.
void HttpResponse::set(const std::string& name, const std::string& value) {
  for (auto& h : headers)
    if (lowerCase(h.first) == lowerCase(name)) {
      h.second = value;
      return;
    }
  headers.emplace_back(name, value);
}

void HttpResponse::content(std::string text, const std::string& type) {
  body = std::move(text);
  set("Content-Type", type);
}

FileBody::~FileBody() {
  if (fd >= 0) ::close(fd);
}

// On false the response is left as it was, so the caller can still answer something else. The
// FileBody owns the descriptor from the moment it is opened, so the early return closes it too.
bool HttpResponse::sendFile(const std::string& path, const std::string& type) {
  auto f = std::make_shared<FileBody>();
  f->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (f->fd < 0 || ::fstat(f->fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The size is fixed here. If the file grows later, the extra bytes are not sent; if it shrinks,
  // nextPiece() fails and the connection is closed.
  f->size = static_cast<std::size_t>(st.st_size);
  file = std::move(f);
  body.clear();
  set("Content-Type", type);
  return true;
}

// The thread that calls serve() runs the loop and alone touches the connections, so those need no
// lock. Workers see jobs and answers, not connections, and name a connection by its id. The
// connection may therefore close while its request is worked on: takeAnswers() finds no such id
// and drops the answer.
struct HttpServer::Impl {
  HttpLimits limits;
  HeaderCheck check;
  Handler handler;
  std::vector<std::pair<std::string, std::string>> common;
  Lang lang = Lang::english();
  Language language;

  // The language of a request whose headers are read.
  Lang langOf(const HttpRequest& req) const { return language ? language(req) : lang; }
  int listenFd = -1;
  int port = 0;
  int wake[2] = {-1, -1};  // stop() and the workers wake the loop through it
  std::atomic<bool> stopping{false};

  // Shared by the loop and the workers.
  struct Job {
    std::uint64_t conn;
    HttpRequest request;
  };
  struct Answer {
    std::uint64_t conn;
    std::string bytes;
    bool close;
    std::shared_ptr<FileBody> file;  // sent after `bytes`, unless the request was HEAD
  };
  // Guards jobs, answers and workersEnd. It is held just to move entries in or out, not while a
  // handler runs or a socket is written.
  std::mutex mutex;
  std::condition_variable wakeWorkers;
  std::deque<Job> jobs;
  std::deque<Answer> answers;
  bool workersEnd = false;

  // The loop's own.
  enum class Phase { Reading, Working, Writing, Draining };
  struct Conn {
    int fd = -1;
    std::string peer;
    Phase phase = Phase::Reading;
    // May already hold the start of the following request. It stays here while the current one is
    // answered, and writeSome() calls advance() to take it up.
    std::string in;       // bytes read and not yet taken as a request
    bool headed = false;  // the current request's headers are read
    // Offsets into `in`, meaningful while `headed` is true: the body is the bodyLength bytes from
    // bodyAt on.
    std::size_t bodyAt = 0, bodyLength = 0;
    HttpRequest request;
    std::string out;
    std::size_t sent = 0;
    std::shared_ptr<FileBody> file;  // sent piece by piece after `out`
    std::size_t fileAt = 0;
    bool closeAfter = false;
    // Once true it stays true for the connection's life, so later requests on it are not counted
    // again. It also says in which of the two address counts the connection stands.
    bool served = false;  // a request of it passed the header check
    Clock::time_point deadline;
  };
  // Ids grow and are not reused, unlike descriptors. A reference to a Conn stays valid while
  // others are added or erased, which the methods below rely on.
  std::map<std::uint64_t, Conn> conns;  // by id: the oldest first
  std::map<std::string, int> perPeer;   // served connections by address
  std::map<std::string, int> pendingPerPeer;
  // Equals the number of connections with `served` false, and so the sum of pendingPerPeer.
  std::size_t pending = 0;
  std::uint64_t nextConn = 1;
  Clock::time_point acceptPausedUntil{};
  std::size_t maxConnections = 0;

  void signal() {
    // The pipe does not block. If it is full the write fails, but then bytes wait in it already
    // and the loop wakes all the same.
    char b = 1;
    [[maybe_unused]] ssize_t w = ::write(wake[1], &b, 1);
  }

  // An id already gone is ignored. The counts are taken back before the erase, because uncount()
  // reads the connection's address. References to this Conn are dead afterwards.
  void closeConn(std::uint64_t id) {
    auto it = conns.find(id);
    if (it == conns.end()) return;
    ::close(it->second.fd);
    uncount(it->second);
    conns.erase(it);
  }

  // Reads `served` to choose the count, so promote() must call it before setting that flag. An
  // address that falls to zero is removed, so the maps do not keep every address ever seen.
  void uncount(const Conn& c) {
    auto& counts = c.served ? perPeer : pendingPerPeer;
    auto p = counts.find(c.peer);
    if (p != counts.end() && --p->second <= 0) counts.erase(p);
    if (!c.served) --pending;
  }

  // The deadline of a pending connection's first request.
  int pendingDeadline() const {
    // A pending connection never gets more time than a served one, and at least one second: limits
    // of 5 and 30 seconds give 5.
    return std::max(1, std::min(limits.pendingSeconds, limits.requestSeconds));
  }

  // Closes, without a word, the oldest pending connection (of `peer` when
  // given) that has not begun a request's headers, else the oldest pending
  // one; false when there is none.
  bool dropOldestPending(const std::string* peer) {
    // Zero can mean "none" because ids begin at 1. The map runs from the oldest on, so the first
    // silent connection ends the search. If connection 3 has sent half its headers and 5 nothing,
    // 5 is closed although 3 is older.
    std::uint64_t victim = 0;
    for (auto& [id, c] : conns) {
      if (c.served || (peer && c.peer != *peer)) continue;
      if (c.phase == Phase::Reading && c.in.empty()) {
        victim = id;
        break;
      }
      if (victim == 0) victim = id;
    }
    if (victim == 0) return false;
    closeConn(victim);
    return true;
  }

  // A request of a pending connection passed the header check: it is served
  // from now on, within the address's cap of served connections.
  bool promote(Conn& c) {
    if (c.served) return true;
    // Checked before anything is changed, so a refused connection remains counted as pending until
    // it closes.
    if (perPeer[c.peer] >= limits.perAddress) return false;
    uncount(c);
    c.served = true;
    ++perPeer[c.peer];
    // Its body, if any, gets the whole request deadline from now.
    c.deadline = Clock::now() + std::chrono::seconds(limits.requestSeconds);
    return true;
  }

  // Writes at once instead of waiting for the next poll(). That write may fail and close the
  // connection, or finish and start the next request, so callers must not use `c` afterwards; they
  // return straight away.
  void respond(std::uint64_t id, Conn& c, const HttpResponse& res, bool close, bool head = false) {
    c.out = serialize(res, close, common, head);
    c.sent = 0;
    c.closeAfter = close;
    c.phase = Phase::Writing;
    c.deadline = Clock::now() + std::chrono::seconds(limits.writeSeconds);
    writeSome(id);
  }

  // `why`: a whole sentence, translated.
  void refuse(std::uint64_t id, Conn& c, int status, const std::string& why) {
    respond(id, c, textResponse(status, why), true);
  }

  // The next piece of a file body into `out`; false when the file cannot
  // be read as far as its length said (the connection must end).
  bool nextPiece(Conn& c) {
    // With 150000 bytes the pieces are 65536, 65536 and 18928. pread() may give less than asked;
    // fileAt then moves by what came, and the next call goes on from there.
    const std::size_t want = std::min(kFilePiece, c.file->size - c.fileAt);
    c.out.resize(want);
    ssize_t r = ::pread(c.file->fd, c.out.data(), want, static_cast<off_t>(c.fileAt));
    // Zero means that the file ended before its announced size. The Content-Length is already
    // sent, so closing is the one way left to show that the answer is cut short.
    if (r <= 0) return false;
    c.out.resize(static_cast<std::size_t>(r));
    c.fileAt += static_cast<std::size_t>(r);
    c.sent = 0;
    return true;
  }

  // Sends until the answer is finished or the socket takes no more; then it returns and the loop
  // calls it again on POLLOUT. The loop, respond() and takeAnswers() all use it.
  void writeSome(std::uint64_t id) {
    Conn& c = conns.at(id);
    for (;;) {
      if (c.sent >= c.out.size()) {
        if (!c.file || c.fileAt >= c.file->size) break;
        if (!nextPiece(c)) return closeConn(id);
      }
      ssize_t w = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
      if (w > 0) {
        c.sent += static_cast<std::size_t>(w);
        // Renewed by each successful write, so the limit is on a client that takes nothing, not on
        // the time of the whole answer.
        c.deadline = Clock::now() + std::chrono::seconds(limits.writeSeconds);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      } else {
        closeConn(id);
        return;
      }
    }
    // Gives the memory back, since an idle connection may stay open, and closes the file if nobody
    // else holds it.
    c.out.clear();
    c.out.shrink_to_fit();
    c.sent = 0;
    c.file.reset();
    c.fileAt = 0;
    if (c.closeAfter) {
      ::shutdown(c.fd, SHUT_WR);
      // The sending side is shut, so the client sees the end of the answer. The connection stays
      // until the client closes its side or the drain time is over.
      c.phase = Phase::Draining;
      c.deadline = Clock::now() + kDrainTime;
      return;
    }
    c.phase = Phase::Reading;
    c.deadline = Clock::now() + std::chrono::seconds(limits.requestSeconds);
    advance(id);  // a request sent right behind the last one
  }

  void readSome(std::uint64_t id) {
    Conn& c = conns.at(id);
    char buf[kReadChunk];
    // One read per turn of the loop, so a client that sends without pause cannot hold up the
    // others. What is left is reported by the next poll().
    ssize_t r = ::recv(c.fd, buf, sizeof buf, 0);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // Zero means that the client has closed its side. A request not yet complete is dropped
    // without an answer.
    if (r <= 0) {
      closeConn(id);
      return;
    }
    if (c.phase == Phase::Draining) return;
    c.in.append(buf, static_cast<std::size_t>(r));
    advance(id);
  }

  // Takes the next request out of what a Reading connection has received:
  // the header check as soon as the headers are there, the worker once the
  // body is there too.
  void advance(std::uint64_t id) {
    Conn& c = conns.at(id);
    // Bytes may come for a connection in another phase; they wait in `in` until it reads again, so
    // at most one request of a connection is being answered.
    if (c.phase != Phase::Reading) return;
    if (!c.headed) {
      std::size_t skip = 0;  // blank lines between requests
      while (skip < c.in.size() && (c.in[skip] == '\r' || c.in[skip] == '\n')) ++skip;
      c.in.erase(0, skip);
      std::size_t end = std::string::npos, after = 0;
      // Looks for a line end followed by an empty line, with LF or CRLF. In "GET /
      // HTTP/1.1\r\n\r\n" the first LF is at 15, so end is 15 and the body would begin at 18. The
      // CR left at the end of the head is cut below.
      for (std::size_t i = c.in.find('\n'); i != std::string::npos; i = c.in.find('\n', i + 1)) {
        if (i + 1 < c.in.size() && c.in[i + 1] == '\n') {
          end = i;
          after = i + 2;
          break;
        }
        if (i + 2 < c.in.size() && c.in[i + 1] == '\r' && c.in[i + 2] == '\n') {
          end = i;
          after = i + 3;
          break;
        }
      }
      // Without an end in sight, what has been received is measured, so a client cannot make the
      // buffer grow by never finishing its headers.
      if (end == std::string::npos ? c.in.size() > limits.maxHeader : end > limits.maxHeader)
        return refuse(id, c, 431,
                      trf(lang, "Refused: the request's headers are longer than {} KB.",
                          limits.maxHeader / 1024));
      if (end == std::string::npos) return;
      HttpRequest req;
      req.peer = c.peer;
      std::size_t length = 0;
      bool expectContinue = false;
      std::string why;
      std::string_view head(c.in.data(), end);
      if (!head.empty() && head.back() == '\r') head.remove_suffix(1);
      if (int status = parseHead(head, limits.maxBody, lang, req, length, expectContinue, why);
          status != 0)
        return refuse(id, c, status,
                      status != 413
                          ? why
                          : trf(langOf(req),
                                "Refused: the request is too large ({} bytes; this server takes at "
                                "most {} KB).",
                                length, limits.maxBody / 1024));
      // HEAD is answered as GET without the body.
      if (req.method == "HEAD") {
        req.method = "GET";
        req.head = true;
      }
      // The header check comes before the body is waited for and before the connection counts as
      // served. If it answers, the connection closes, because a body may still be on its way and
      // would be read as a request.
      HttpResponse res;
      if (check && check(req, res)) return respond(id, c, res, true, req.head);
      if (!promote(c))
        return refuse(id, c, 503,
                      trf(langOf(req),
                          "Refused: too many connections from your address ({} open); close some "
                          "and try again.",
                          perPeer[c.peer]));
      // OPTIONS is answered with the methods this server takes.
      if (req.method == "OPTIONS" && length == 0) {
        HttpResponse options;
        options.set("Allow", "GET, HEAD, POST, OPTIONS");
        // The request is removed before the answer is written: respond() may go straight on to the
        // next one, and would find this one again.
        c.in.erase(0, after);
        return respond(id, c, options, !req.keepAlive);
      }
      // From here on later calls skip the header part and wait for the body alone, so the check
      // and promote() run once per request.
      c.headed = true;
      c.bodyAt = after;
      c.bodyLength = length;
      c.request = std::move(req);
      // A client that asked first holds its body back until told to go on. If the body is here
      // already, the line is not needed.
      if (expectContinue && c.in.size() < after + length) {
        static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] ssize_t w = ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
      }
    }
    // bodyAt lies within what was received, so the subtraction does not wrap. A request without a
    // body passes at once.
    if (c.in.size() - c.bodyAt < c.bodyLength) return;
    c.request.body = c.in.substr(c.bodyAt, c.bodyLength);
    c.in.erase(0, c.bodyAt + c.bodyLength);
    c.headed = false;
    // Leaving Reading takes the connection out of poll() and of the deadlines until its answer
    // comes back.
    c.phase = Phase::Working;
    {
      std::lock_guard<std::mutex> lock(mutex);
      jobs.push_back(Job{id, std::move(c.request)});
    }
    // The moved-from request is replaced by an empty one, so nothing of it reaches the next
    // request on this connection.
    c.request = HttpRequest{};
    wakeWorkers.notify_one();
  }

  // A connection over the limits is answered at once, in one try, and closed.
  void refuseConnection(int fd, const std::string& why) {
    // Written without a Conn, so it takes no room in the limits. If the socket does not take the
    // answer in one send, the rest is lost.
    std::string bytes = serialize(textResponse(503, why), true, common);
    [[maybe_unused]] ssize_t w = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::close(fd);
  }

  void acceptSome() {
    // The batch is bounded so that a rush of new clients cannot keep the loop from the open
    // connections.
    for (int k = 0; k < kAcceptBatch; ++k) {
      sockaddr_storage sa{};
      socklen_t len = sizeof sa;
      int fd =
          ::accept4(listenFd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // These two concern a single attempt, so the next one is tried. Other errors end the turn,
        // among them the plain one that nobody is waiting.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          acceptPausedUntil = Clock::now() + kAcceptPause;
        return;
      }
      std::string peer = peerText(sa);
      // Every new connection is pending; the oldest pending one makes room
      // for it, so that a flood of connections that never show a token
      // cannot turn away one that will.
      if (conns.size() >= maxConnections && !dropOldestPending(nullptr)) {
        refuseConnection(
            fd,
            tr(lang, "Refused: the server has too many connections open; try again in a moment."));
        continue;
      }
      // The limits are applied in turn: first the address's own share, then the total. An address
      // at its share loses its own oldest pending connection, not another's. Limits below 1 count
      // as 1, so a new client can get in.
      if (pendingPerPeer[peer] >= std::max(1, limits.pendingPerAddress)) dropOldestPending(&peer);
      if (pending >= static_cast<std::size_t>(std::max(1, limits.pendingTotal)))
        dropOldestPending(nullptr);
      ++pendingPerPeer[peer];
      ++pending;
      Conn c;
      c.fd = fd;
      c.peer = std::move(peer);
      c.deadline = Clock::now() + std::chrono::seconds(pendingDeadline());
      conns.emplace(nextConn++, std::move(c));
    }
  }

  void takeAnswers() {
    // The pipe is emptied before the answers are taken. In the other order, an answer added
    // between the two steps would lose its wake-up and wait for a later one.
    char buf[256];
    while (::read(wake[0], buf, sizeof buf) > 0) {
    }
    std::deque<Answer> ready;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Swapped out under the lock and written without it, so workers do not wait for the sockets.
      ready.swap(answers);
    }
    for (Answer& a : ready) {
      auto it = conns.find(a.conn);
      if (it == conns.end()) continue;
      Conn& c = it->second;
      c.out = std::move(a.bytes);
      c.sent = 0;
      c.file = std::move(a.file);
      c.fileAt = 0;
      c.closeAfter = a.close;
      c.phase = Phase::Writing;
      // The write deadline starts here, so the time the worker took is not held against the
      // client.
      c.deadline = Clock::now() + std::chrono::seconds(limits.writeSeconds);
      writeSome(a.conn);
    }
  }

  void expire() {
    Clock::time_point now = Clock::now();
    // Gathered first and closed afterwards, because closeConn() erases from the map being walked.
    // Working connections are left out: how long a handler takes is not limited here.
    std::vector<std::uint64_t> late;
    for (auto& [id, c] : conns)
      if (c.phase != Phase::Working && now > c.deadline) late.push_back(id);
    for (std::uint64_t id : late) {
      Conn& c = conns.at(id);
      // A connection that has sent nothing is closed silently, such as one idle between requests.
      // The seconds named are those of the deadline that applied: the request's for a served
      // connection, the shorter one for a pending one.
      if (c.phase == Phase::Reading && (c.headed || !c.in.empty())) {
        // A request begun and not finished in time: said once, in one try.
        std::string bytes = serialize(
            textResponse(408, trf(c.headed ? langOf(c.request) : lang,
                                  "Refused: the request did not arrive whole within {} seconds.",
                                  c.served ? limits.requestSeconds : pendingDeadline())),
            true, common);
        [[maybe_unused]] ssize_t w = ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      }
      closeConn(id);
    }
  }

  void loop() {
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    while (!stopping) {
      // The list is built anew each turn, as phases and connections change. The pipe is at 0, the
      // listening socket at 1 unless accepting is paused, and from `first` on fds[i] belongs to
      // ids[i - first].
      fds.clear();
      ids.clear();
      fds.push_back(pollfd{wake[0], POLLIN, 0});
      const bool accepting = Clock::now() >= acceptPausedUntil;
      if (accepting) fds.push_back(pollfd{listenFd, POLLIN, 0});
      const std::size_t first = fds.size();
      for (auto& [id, c] : conns) {
        short events = c.phase == Phase::Writing ? POLLOUT : c.phase == Phase::Working ? 0 : POLLIN;
        // A Working connection is not polled at all. poll() reports a hang-up even when no event
        // is asked for, and would return again and again until the answer came.
        if (events == 0) continue;
        fds.push_back(pollfd{c.fd, events, 0});
        ids.push_back(id);
      }
      int n = ::poll(fds.data(), fds.size(), kPollMillis);
      if (stopping) break;
      if (n > 0) {
        if (fds[0].revents != 0) takeAnswers();
        if (accepting && (fds[1].revents & POLLIN) != 0) acceptSome();
        for (std::size_t i = first; i < fds.size(); ++i) {
          short ev = fds[i].revents;
          std::uint64_t id = ids[i - first];
          // Looked up again because the steps above may have closed it: acceptSome() drops pending
          // connections, and a new one can receive the same descriptor. The id tells them apart.
          auto it = conns.find(id);
          if (ev == 0 || it == conns.end() || it->second.fd != fds[i].fd) continue;
          if (it->second.phase == Phase::Writing && (ev & POLLOUT) != 0)
            writeSome(id);
          else if ((it->second.phase == Phase::Reading || it->second.phase == Phase::Draining) &&
                   (ev & (POLLIN | POLLHUP | POLLERR)) != 0)
            readSome(id);
          else if ((ev & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            closeConn(id);
        }
      }
      // Runs on quiet turns too, when poll() gave nothing; otherwise deadlines would pass
      // unnoticed while no client sends.
      expire();
    }
  }

  // Several threads run this at once, so the handler must bear being called in parallel.
  void work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wakeWorkers.wait(lock, [&]() { return workersEnd || !jobs.empty(); });
        // Tested before the queue, so at the end no waiting job is begun.
        if (workersEnd) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      HttpResponse res;
      try {
        handler(job.request, res);
      } catch (const std::exception& e) {
        // The response is replaced whole, so nothing a handler had filled in before it threw is
        // sent. An exception that left this function would end the process.
        res = textResponse(500, trf(lang, "internal error: {}", e.what()));
      } catch (...) {
        res = textResponse(500, tr(lang, "internal error"));
      }
      bool close = !job.request.keepAlive;
      // The answer is turned into bytes here, so that copying a large body does not hold up the
      // loop.
      std::string bytes = serialize(res, close, common, job.request.head);
      {
        std::lock_guard<std::mutex> lock(mutex);
        answers.push_back(Answer{job.conn, std::move(bytes), close,
                                 job.request.head ? nullptr : std::move(res.file)});
      }
      // Sent after the answer is in the queue, so the loop finds it when it wakes.
      signal();
    }
  }
};

HttpServer::HttpServer(HttpLimits limits, HeaderCheck check, Handler handler,
                       std::vector<std::pair<std::string, std::string>> commonHeaders, Lang lang,
                       Language language)
    : impl_(std::make_unique<Impl>()) {
  impl_->lang = lang;
  impl_->language = std::move(language);
  impl_->limits = limits;
  impl_->check = std::move(check);
  impl_->handler = std::move(handler);
  impl_->common = std::move(commonHeaders);
  // A constructor has no result to report this with, so -1 marks the failure and bind() reports
  // it.
  if (::pipe2(impl_->wake, O_NONBLOCK | O_CLOEXEC) != 0) impl_->wake[0] = impl_->wake[1] = -1;
}

// serve() must have returned by now: the loop and its workers use these descriptors.
HttpServer::~HttpServer() {
  if (impl_->listenFd >= 0) ::close(impl_->listenFd);
  for (int fd : impl_->wake)
    if (fd >= 0) ::close(fd);
}

std::string HttpServer::bind(const std::string& host, int port) {
  Impl& m = *impl_;
  if (m.wake[0] < 0) return std::string("cannot create a pipe: ") + std::strerror(errno);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::string portText = std::to_string(port);
  if (int e = ::getaddrinfo(host.c_str(), portText.c_str(), &hints, &list); e != 0)
    return gai_strerror(e);
  // Kept when no socket can be made at all; otherwise a failed bind or listen puts its own reason
  // here. The first address that works is used and the rest are not tried.
  std::string error = "no address to listen on";
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      error = std::strerror(errno);
      ::close(fd);
      continue;
    }
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    // Asked from the system because port 0 lets it choose one; port() then gives the real number.
    m.port = ntohs(sa.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
    m.listenFd = fd;
    break;
  }
  ::freeaddrinfo(list);
  return m.listenFd >= 0 ? std::string() : error;
}

int HttpServer::port() const { return impl_->port; }

void HttpServer::serve() {
  Impl& m = *impl_;
  // Nothing sets `stopping` back, so a stop() before this call makes it return at once, and a
  // stopped server cannot serve again.
  if (m.listenFd < 0 || m.stopping) return;
  // Each connection holds a file: stay under the process's limit, with room
  // for the runs' own files.
  m.maxConnections = static_cast<std::size_t>(std::max(1, m.limits.maxConnections));
  // With a limit of 1024 files at most 896 connections are taken. From 256 down the reserve would
  // eat half or more, so half the limit is used: 200 gives 100.
  if (rlimit rl{}; ::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
    m.maxConnections = std::min<std::size_t>(m.maxConnections, rl.rlim_cur > 2 * kReservedFiles
                                                                   ? rl.rlim_cur - kReservedFiles
                                                                   : rl.rlim_cur / 2);
  std::vector<std::thread> workers;
  for (int i = 0; i < std::max(1, m.limits.workers); ++i)
    workers.emplace_back([&m]() { m.work(); });
  m.loop();
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    m.workersEnd = true;
    // Requests still queued are dropped and their connections closed below without an answer.
    m.jobs.clear();
  }
  m.wakeWorkers.notify_all();
  // Waits for handlers that are still running. After this no other thread uses `m`, so the
  // connections and answers can be cleared without the lock.
  for (std::thread& t : workers) t.join();
  std::vector<std::uint64_t> ids;
  for (const auto& [id, c] : m.conns) ids.push_back(id);
  for (std::uint64_t id : ids) m.closeConn(id);
  m.answers.clear();
}

void HttpServer::stop() {
  // The flag is set before the wake-up, so the loop sees it when poll() returns. This does not
  // wait: the server has ended when serve() returns.
  impl_->stopping = true;
  impl_->signal();
}

}  // namespace srfs4::app

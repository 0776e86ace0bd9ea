// A small HTTP/1.1 server that slow or idle clients cannot hold up.
//
// One thread reads every connection without blocking (poll) and hands a
// request to the workers only when it has arrived whole; the workers never
// wait for a client. A request must arrive within a deadline, each client
// address may hold a few connections only, and the check of the headers
// (the access token, the Host) runs as soon as they are read, before any
// body is waited for. Connections that have not passed that check yet are
// counted apart, with a short deadline, and give way to newer ones, so that
// they never take a served client's place. Responses are written by the
// same reading thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "i18n/lang.h"

namespace srfs4::app {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target up to '?', as sent (not decoded)
  std::string query;   // after '?', as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string peer;       // the client's address
  bool keepAlive = true;  // the client keeps the connection for more requests
  bool head = false;      // sent as HEAD: answered as GET, without the body

  // The value of a header ("" when absent); `name` in lower case.
  std::string header(const std::string& name) const;
  // A query parameter, decoded ("" when absent).
  bool hasParam(const std::string& name) const;
  std::string param(const std::string& name) const;
};

// A file sent as a response's body, read piece by piece while the client
// takes it (never whole in memory); closed when the last holder lets go.
struct FileBody {
  int fd = -1;
  std::size_t size = 0;
  FileBody() = default;
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;
  ~FileBody();
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::shared_ptr<FileBody> file;  // the body, when it is a file

  void set(const std::string& name, const std::string& value);
  void content(std::string text, const std::string& type);
  // The file at `path` as the body; false (nothing set) when it cannot be
  // opened as a regular file.
  bool sendFile(const std::string& path, const std::string& type);
};

// %XX and '+' of a query or form text decoded.
std::string urlDecode(const std::string& text);

struct HttpLimits {
  std::size_t maxHeader = 16 * 1024;  // request line and headers
  std::size_t maxBody = 512 * 1024;   // a body
  int requestSeconds = 10;            // a whole request (headers and body), counted from the
                                      // moment the server waits for it: idle connections close too
  int writeSeconds = 30;              // a response write that makes no progress this long ends
  int perAddress = 32;                // served connections open at once from one client address
  int maxConnections = 1000;          // connections open at once (lowered to the file limit)
  int workers = 8;                    // threads that answer complete requests
  // A connection is pending until one of its requests has passed the header
  // check (with a token file: until it has shown a token). Pending
  // connections have caps and a deadline of their own, and the oldest of them
  // makes room for a new one, so that clients without a token cannot keep a
  // token holder's connection from being heard.
  int pendingPerAddress = 16;  // pending connections kept at once from one address
  int pendingTotal = 256;      // pending connections kept at once in all
  int pendingSeconds = 3;      // for the first request's headers (at most requestSeconds)
};

class HttpServer {
 public:
  // Called on the reading thread as soon as a request's headers are read
  // (no body yet); quick, no input or output. Returns true when it answered
  // the request in `res` (a refusal): the body is then never read.
  using HeaderCheck = std::function<bool(const HttpRequest&, HttpResponse&)>;
  // Called on a worker with the whole request.
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
  // The language of a request whose headers are read (quick, no input or output).
  using Language = std::function<Lang(const HttpRequest&)>;

  // `lang`: the language of the server's own refusals (too slow, too large,
  // too many connections, not HTTP); `language`, when given, that of the
  // refusals of a request whose headers are read (too large, body too slow).
  HttpServer(HttpLimits limits, HeaderCheck check, Handler handler,
             std::vector<std::pair<std::string, std::string>> commonHeaders, Lang lang,
             Language language = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens on host:port (port 0 = any free port). Returns "" or
  // why not (the system's words).
  std::string bind(const std::string& host, int port);
  int port() const;
  // Serves until stop(); the requests being answered are finished first.
  void serve();
  // From any thread, also before serve() (serve() then returns at once).
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace srfs4::app

// The HTTP server of `srfs4 serve`: the page, the list of policy concepts,
// runs started in web mode and their results, downloads by run id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "i18n/time_zone.h"
#include "server/access_tokens.h"
#include "server/http_server.h"

namespace srfs4::app {

struct ServeOptions {
  std::string db;                         // database every run opens for itself
  std::string listen = "127.0.0.1:8470";  // host:port; port 0 = any free port
  std::string out;                        // output folder of the runs ("" = current folder)
  std::string token;                      // access token ("" = none; loopback only)
  HttpLimits limits;                      // deadlines, connections per address, workers
  Lang lang = Lang::english();            // of the server's own messages
  std::vector<AccessToken> people;        // one token per person (the token file's "name token"
                                          // lines); with `token`, any of them opens the server
  TimeZone zone = TimeZone::utc();        // the history's times are shown in (--tz)
};

// "127.0.0.1:8470", "localhost:80", "[::1]:8470" -> host and port. Returns
// "" or what is wrong.
std::string parseListen(const std::string& listen, std::string& host, int& port,
                        const Lang& lang = Lang::english());

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopback(const std::string& host);

struct WebRun;
// What changes while a run whose results are shown draws its report (GET
// /api/runs/ID/progress): its state, whether its results are ready and the
// report's page of pages, without the figures of every employee that the
// full status carries (675 KB at 100,000 employees).
std::string runProgressJson(const WebRun& run);

class WebServer {
 public:
  explicit WebServer(ServeOptions options);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Checks the options and binds the address. Returns "" or what is wrong
  // (then nothing listens). A non-loopback address needs a token.
  std::string bind();
  // Serves requests until stop(); call after bind() succeeded.
  void serve();
  // Stops serving (from any thread); runs in progress are waited for when
  // the server is destroyed.
  void stop();

  int port() const;         // the bound port
  std::string url() const;  // http://host:port/

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace srfs4::app

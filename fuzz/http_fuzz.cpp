// Fuzz target: mutated requests sent to the HTTP server over a real
// connection, as a client on the network would send them.
//
// Properties: no crash and no sanitizer report in the server; every answer
// is one or more HTTP/1.1 responses, each with a status of three digits, a
// Date and a Content-Length that the bytes after its headers hold; the
// server answers a well-formed request after every input.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz/check.h"
#include "server/http_server.h"

namespace {

using namespace srfs4;
using srfs4::fuzz::shown;

// The server every input is sent to: started once for the whole run of the
// fuzzer, on a free loopback port.
struct Served {
  std::unique_ptr<app::HttpServer> server;
  std::thread thread;
  int port = 0;

  Served() {
    app::HttpLimits limits;
    limits.requestSeconds = 2;
    limits.maxBody = 64 * 1024;
    server = std::make_unique<app::HttpServer>(
        limits,
        [](const app::HttpRequest& req, app::HttpResponse& res) {
          if (req.path != "/refused") return false;
          res.status = 401;
          res.content("refused\n", "text/plain");
          return true;
        },
        [](const app::HttpRequest& req, app::HttpResponse& res) {
          res.content(req.method + " " + req.path + " " + std::to_string(req.body.size()) + " " +
                          req.param("q") + "\n",
                      "text/plain");
        },
        std::vector<std::pair<std::string, std::string>>{{"X-Content-Type-Options", "nosniff"}},
        Lang::english());
    if (!server->bind("127.0.0.1", 0).empty()) std::abort();
    port = server->port();
    thread = std::thread([this] { server->serve(); });
  }
  ~Served() {
    server->stop();
    thread.join();
  }
};

Served& served() {
  static Served s;
  return s;
}

// Sends `bytes`, closes the sending half and reads what comes back until
// the server closes (or a few seconds pass).
std::string exchange(std::string_view bytes) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  FUZZ_CHECK(fd >= 0, std::string("socket"));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(served().port));
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  FUZZ_CHECK(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0,
             std::string("connect"));
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t w = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (w <= 0) break;  // the server may close early on a refusal
    sent += static_cast<std::size_t>(w);
  }
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    char buf[4096];
    ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r <= 0) break;
    reply.append(buf, static_cast<std::size_t>(r));
  }
  ::close(fd);
  return reply;
}

// Every response in `reply` is whole and well formed.
void checkResponses(std::string_view reply, const std::string& what) {
  while (!reply.empty()) {
    if (reply.starts_with("HTTP/1.1 100 Continue\r\n\r\n")) {
      reply.remove_prefix(25);
      continue;
    }
    FUZZ_CHECK(reply.starts_with("HTTP/1.1 ") && reply.size() > 12, what + " -> " + shown(reply));
    FUZZ_CHECK(reply[9] >= '1' && reply[9] <= '5' && reply[10] >= '0' && reply[10] <= '9' &&
                   reply[11] >= '0' && reply[11] <= '9' && reply[12] == ' ',
               what + " -> " + shown(reply.substr(0, 40)));
    const std::size_t end = reply.find("\r\n\r\n");
    FUZZ_CHECK(end != std::string_view::npos, what + " -> " + shown(reply));
    const std::string_view head = reply.substr(0, end);
    FUZZ_CHECK(head.find("\r\nDate: ") != std::string_view::npos, what + " -> " + shown(head));
    const std::size_t length = head.find("\r\nContent-Length: ");
    FUZZ_CHECK(length != std::string_view::npos, what + " -> " + shown(head));
    const std::size_t n = std::stoul(std::string(head.substr(length + 18, 12)));
    // The answer to a HEAD has its length but not its body: the next answer
    // (or the end) follows its headers at once. The server's bodies here
    // never begin like a status line.
    const std::string_view after = reply.substr(end + 4);
    if (after.empty() || after.starts_with("HTTP/1.1 ")) {
      reply = after;
      continue;
    }
    FUZZ_CHECK(reply.size() >= end + 4 + n, what + " -> " + shown(reply));
    reply.remove_prefix(end + 4 + n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string what = shown(input.substr(0, 200));
  checkResponses(exchange(input), what);
  // The server is still there for a well-formed request. One more try after
  // a pause, before failing: a connection the server has not read within
  // its pending deadline (2 s here; a busy machine running the fuzz targets
  // side by side) is closed without a word by design; a server that is gone
  // or stuck fails both tries.
  const std::string_view wellFormed =
      "GET /after?q=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  std::string reply = exchange(wellFormed);
  if (reply.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reply = exchange(wellFormed);
  }
  FUZZ_CHECK(reply.starts_with("HTTP/1.1 200 OK") &&
                 reply.find("GET /after 0 1\n") != std::string::npos,
             what + " then " + shown(reply));
  return 0;
}

// srfs4 serve: the web process. Serves the page and starts runs in web mode,
// each on a thread of its own, until interrupted (Ctrl-C or SIGTERM).
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "app/commands.h"
#include "app/web_server.h"
#include "run/output_file.h"

namespace srfs4::app {

namespace {

// Runs the web server on a second thread while the main thread waits for a stop signal.
// serveCommand settles the token and output folder, blocks the signals, binds the address and only
// then starts serving, so a bad token or address ends the command before anything is served. On a
// signal it calls stop and joins the thread, which lets accepted runs finish before the process
// exits.
struct ServeCommandOptions {
  std::string db;
  std::string listen = "127.0.0.1:8470";
  std::string out;
  std::string tokenFile;
};

constexpr std::size_t kMinTokenLength = 16;

// The access token: the first line of --token-file, else SRFS4_TOKEN.
bool readToken(const ServeCommandOptions& o, std::string& token, std::string& error,
               const Lang& lang) {
  // Cleared first, so a caller finds an empty token when no source supplies one.
  token.clear();
  if (!o.tokenFile.empty()) {
    std::ifstream in(o.tokenFile);
    if (!in) {
      error = trf(lang, "cannot read the token file {}", o.tokenFile);
      return false;
    }
    // Trailing blanks and the carriage return of a file with Windows line ends are removed, as
    // they would otherwise become part of the token. An empty result is an error: SRFS4_TOKEN is
    // not consulted once a file is named.
    std::getline(in, token);
    while (!token.empty() && (token.back() == '\r' || token.back() == ' ')) token.pop_back();
    if (token.empty()) {
      error = trf(lang, "the token file {} is empty", o.tokenFile);
      return false;
    }
  } else if (const char* env = std::getenv("SRFS4_TOKEN"); env != nullptr) {
    token = env;
  }
  // No token at all passes here and means that none is required; only a token that was given has
  // to have the minimum length.
  if (!token.empty() && token.size() < kMinTokenLength) {
    error = trf(lang, "the access token must have at least {} characters", kMinTokenLength);
    return false;
  }
  // As unsigned char, bytes from 0x80 up compare as large values and fall under the 0x7F test.
  for (unsigned char c : token)
    if (c <= 0x20 || c >= 0x7F || c == ';' || c == ',' || c == '"') {
      error = tr(lang, "the access token may hold only visible ASCII characters other than ; , and \"");
      return false;
    }
  return true;
}

int serveCommand(const ServeCommandOptions& o, const Lang& lang) {
  ServeOptions s;
  s.lang = lang;
  s.db = o.db;
  s.listen = o.listen;
  s.out = o.out;
  std::string error;
  if (!readToken(o, s.token, error, lang)) return fail(error);
  warnIfPasswordGiven(o.db, lang);
  if (!s.out.empty()) {
    if (std::string why = createPrivateFolder(s.out); !why.empty())
      return fail(trf(lang, "cannot create the folder {}", why));
  }

  // Ctrl-C and SIGTERM are taken by this thread alone (sigwait below).
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A new thread inherits the signal mask of its creator, so the block has to come before any
  // thread is started. Otherwise a signal could reach one of them and end the process with its
  // default action.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  WebServer server(s);
  // Binding happens on this thread so that an address in use is reported as an ordinary error.
  error = server.bind();
  if (!error.empty()) return fail(error);
  std::cout << "srfs4 serve: "
            << (s.token.empty()
                    ? trf(lang, "listening on {}", server.url())
                    : trf(lang, "listening on {} (access token required: open /?token=<token> once)",
                          server.url()))
            << std::endl;
  std::thread serving([&server]() { server.serve(); });
  int signal = 0;
  sigwait(&stopSignals, &signal);
  std::cout << "srfs4 serve: "
            << tr(lang, "stopping (the run in progress and those waiting are finished first)")
            << std::endl;
  server.stop();
  // The join has to precede the return: the thread uses the local server, and destroying a
  // joinable std::thread terminates the program.
  serving.join();
  return kExitOk;
}

}  // namespace

void addServeCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto o = std::make_shared<ServeCommandOptions>();
  CLI::App* cmd =
      app.add_subcommand("serve", tr(lang, "serve the web page that starts runs in web mode"));
  cmd->add_option("--db", o->db, tr(lang, "database: SQLite file or PostgreSQL connection string"))
      ->required();
  cmd->add_option("--listen", o->listen,
                  tr(lang, "address and port (default 127.0.0.1:8470; port 0 = any free port); any "
                           "non-loopback address needs an access token"));
  cmd->add_option("--out", o->out,
                  tr(lang, "folder of the runs' output (default: the current folder)"));
  cmd->add_option("--token-file", o->tokenFile,
                  tr(lang, "file whose first line is the access token (default: $SRFS4_TOKEN)"));
  cmd->callback([o, lang, &action]() {
    action = [o, lang]() { return serveCommand(*o, lang); };
  });
}

}  // namespace srfs4::app

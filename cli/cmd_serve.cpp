// srfs4 serve: the web process. Serves the page and starts runs in web mode,
// each on a thread of its own, until interrupted (Ctrl-C or SIGTERM).
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "server/access_tokens.h"
#include "cli/commands.h"
#include "server/web_server.h"
#include "run/output_file.h"

namespace srfs4::app {

namespace {

struct ServeCommandOptions {
  std::string db;
  std::string listen = "127.0.0.1:8470";
  std::string out;
  std::string tokenFile;
};

// The access tokens: --token-file (one shared token, or "name token" per
// person), else the shared token of SRFS4_TOKEN.
bool readTokens(const ServeCommandOptions& o, ServeOptions& s, std::string& error,
                const Lang& lang) {
  s.token.clear();
  s.people.clear();
  if (!o.tokenFile.empty()) {
    std::ifstream in(o.tokenFile);
    if (!in) {
      error = trf(lang, "cannot read the token file {}", o.tokenFile);
      return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().find_first_not_of(" \t\r\n") == std::string::npos) {
      error = trf(lang, "the token file {} is empty", o.tokenFile);
      return false;
    }
    std::vector<AccessToken> tokens;
    if (!parseTokenFile(text.str(), tokens, error, lang)) return false;
    if (tokens.size() == 1 && tokens[0].person == kSharedToken)
      s.token = tokens[0].token;
    else
      s.people = std::move(tokens);
    return true;
  }
  if (const char* env = std::getenv("SRFS4_TOKEN"); env != nullptr && *env != '\0') {
    error = checkToken(env, lang);
    if (!error.empty()) return false;
    s.token = env;
  }
  return true;
}

int serveCommand(const ServeCommandOptions& o, const Lang& lang, const TimeZone& zone) {
  ServeOptions s;
  s.lang = lang;
  s.zone = zone;
  s.db = o.db;
  s.listen = o.listen;
  s.out = o.out;
  std::string error;
  Status st;
  if (!readTokens(o, s, error, lang)) return fail(error);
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
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  WebServer server(s);
  error = server.bind();
  if (!error.empty()) return fail(error);
  {
    // An older database gets this version's tables before the first
    // request; a newer one stops the server here.
    std::unique_ptr<Connection> db = openDatabase(o.db, false, st, lang);
    if (!db) return fail(trf(lang, "cannot open the database {}: {}", o.db, st.text));
    if (!upgradeOnFirstUse(*db, history::MissingTables::Leave, std::cout, lang)) return kExitUsage;
  }
  std::cout << "srfs4 serve: "
            << (s.token.empty() && s.people.empty()
                    ? trf(lang, "listening on {}", server.url())
                    : trf(lang,
                          "listening on {} (access token required: open /?token=<token> once)",
                          server.url()))
            << std::endl;
  std::thread serving([&server]() { server.serve(); });
  int signal = 0;
  sigwait(&stopSignals, &signal);
  std::cout << "srfs4 serve: "
            << tr(lang, "stopping (the run in progress and those waiting are finished first)")
            << std::endl;
  server.stop();
  serving.join();
  return kExitOk;
}

}  // namespace

void addServeCommand(CLI::App& app, Action& action, const Lang& lang, const TimeZone& zone) {
  auto o = std::make_shared<ServeCommandOptions>();
  CLI::App* cmd =
      app.add_subcommand("serve", tr(lang, "serve the web page that starts runs in web mode"));
  cmd->add_option("--db", o->db, tr(lang, "database: SQLite file or PostgreSQL connection string"))
      ->required();
  cmd->add_option("--listen", o->listen,
                  tr(lang,
                     "address and port (default 127.0.0.1:8470; port 0 = any free port); any "
                     "non-loopback address needs an access token"));
  cmd->add_option("--out", o->out,
                  tr(lang, "folder of the runs' output (default: the current folder)"));
  cmd->add_option("--token-file", o->tokenFile,
                  tr(lang,
                     "file of the access token, or of one \"name token\" line per person (default: "
                     "$SRFS4_TOKEN)"));
  cmd->callback([o, lang, &zone, &action]() {
    action = [o, lang, &zone]() { return serveCommand(*o, lang, zone); };
  });
}

}  // namespace srfs4::app

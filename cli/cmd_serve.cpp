// srfs4 serve: the web process. Serves the page and starts runs in web mode,
// each on a thread of its own, until interrupted (Ctrl-C or SIGTERM). Its
// settings come from the command line, then from --config FILE.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <set>
#include <thread>

#include "server/access_tokens.h"
#include "cli/commands.h"
#include "cli/serve_config.h"
#include "server/web_server.h"
#include "run/output_file.h"

namespace srfs4::app {

namespace {

struct ServeCommandOptions {
  std::string db;
  std::string listen = "127.0.0.1:8470";
  std::string out;
  std::string tokenFile;
  std::string config;
  // The options given on the command line: they take precedence over the
  // configuration file.
  std::set<std::string> given;
};

// The settings of the configuration file that the command line leaves
// open; its language and time zone too. False with the one line to show.
bool applyConfig(ServeCommandOptions& o, Lang& lang, TimeZone& zone, std::string& error) {
  ServeConfig c;
  if (!readServeConfig(o.config, c, error, lang)) return false;
  auto take = [&](const std::optional<std::string>& value, const char* option, std::string& into) {
    if (value && o.given.count(option) == 0) into = *value;
  };
  take(c.db, "--db", o.db);
  take(c.listen, "--listen", o.listen);
  take(c.out, "--out", o.out);
  take(c.tokenFile, "--token-file", o.tokenFile);
  if (c.lang && o.given.count("--lang") == 0) lang = *Lang::byCode(*c.lang);
  if (c.tz && o.given.count("--tz") == 0) {
    std::string why;
    if (std::optional<TimeZone> named = TimeZone::byName(*c.tz, why)) zone = *named;
    // As --tz does, before any thread starts: the procedure's clock (the
    // report's date and time) follows TZ.
    setenv("TZ", c.tz->c_str(), 1);
    tzset();
  }
  return true;
}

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

int serveCommand(ServeCommandOptions o, Lang lang, TimeZone zone) {
  std::string error;
  if (!o.config.empty() && !applyConfig(o, lang, zone, error)) return fail(error);
  if (o.db.empty())
    return fail(tr(lang, "no database: give --db, or db = in the file of --config"));
  ServeOptions s;
  s.lang = lang;
  s.zone = zone;
  s.db = o.db;
  s.listen = o.listen;
  s.out = o.out;
  Status st;
  if (!readTokens(o, s, error, lang)) return fail(error);
  // A password in the process's arguments shows in the process list; one
  // in the configuration file does not.
  if (o.given.count("--db")) warnIfPasswordGiven(o.db, lang);
  if (!s.out.empty()) {
    if (std::string why = createPrivateFolder(s.out, lang); !why.empty())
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
  cmd->add_option("--db", o->db, tr(lang, "database: SQLite file or PostgreSQL connection string"));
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
  cmd->add_option("--config", o->config,
                  tr(lang,
                     "configuration file of name = value lines (db, listen, token-file, out, tz, "
                     "lang; the service reads /etc/srfs4/serve.conf); the options given here take "
                     "precedence"));
  cmd->callback([o, cmd, lang, &zone, &action]() {
    o->given.clear();
    for (const char* name : {"--db", "--listen", "--out", "--token-file", "--lang", "--tz"})
      if (const CLI::Option* opt = cmd->get_option_no_throw(name); opt && opt->count() > 0)
        o->given.insert(name);
    action = [o, lang, &zone]() { return serveCommand(*o, lang, zone); };
  });
}

}  // namespace srfs4::app

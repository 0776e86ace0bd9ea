// srfs4 schema [TABLE]: the columns of the host tables; srfs4 template
// --out DIR: the starter CSV files of a company.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "i18n/system_error.h"
#include "importing/table_reference.h"

namespace srfs4::app {
namespace {

// Prints the text that schemaText fills in, followed by a legend for its kind, key and width
// columns. A false return is taken as an unknown table and nothing goes to standard output; the
// lookup accepts lower case, so "acu" finds ACU.
int schemaCommand(const std::string& table, const Lang& lang) {
  std::string text;
  if (!schemaText(table, lang, text)) {
    std::string names;
    // The separator goes before each name except the first, giving "EMP, EMR, ..." with no
    // trailing comma.
    for (const TableSchema& t : hostSchema()) names += (names.empty() ? "" : ", ") + t.name;
    return fail(trf(lang, "unknown table '{}'; the host tables are {}", table, names));
  }
  std::cout << text << "\n"
            << tr(lang,
                  "kind: code = compared with trailing blanks ignored; date = YYYY-MM-DD "
                  "(import --date-format reads dd/mm/yyyy); number = decimal point (a "
                  "decimal comma in files separated by ';'). key: a row cannot be stored "
                  "without it, and import --mode update finds the stored row by it. width: "
                  "the most characters it holds.")
            << "\n";
  return kExitOk;
}

// Writes one new file; an existing file is never overwritten.
bool writeNew(const std::string& path, const std::string& content, const Lang& lang,
              std::string& error) {
  // O_CREAT with O_EXCL tests for the file and creates it in one step, so a file that appears
  // after templateCommand's own exists() check is still refused. A dangling symbolic link, which
  // exists() reports as absent, is refused here too.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno == EEXIST
                ? trf(lang, "{} exists already: choose an empty folder or remove it", path)
                : trf(lang, "cannot create {}: {}", path, systemErrorText(lang, errno));
    return false;
  }
  std::size_t done = 0;
  // write() may take fewer bytes than asked, so done marks where the next call resumes: with 5000
  // bytes and a first return of 4096, the second call asks for the remaining 904. Empty content
  // skips the loop and leaves an empty file.
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    // An interrupted call has stored nothing, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure as well, since retrying without progress could loop forever. The
    // message is built before close and unlink because either may change errno. Removing the
    // partial file keeps it from blocking the next attempt as an existing one.
    if (n <= 0) {
      error = trf(lang, "cannot write {}: {}", path, systemErrorText(lang, errno));
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so success is not returned until close
  // succeeds.
  if (::close(fd) != 0) {
    error = trf(lang, "cannot write {}: {}", path, systemErrorText(lang, errno));
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

// Filled in by the option parser and read by templateCommand. An empty format means the language
// decides.
struct TemplateOptions {
  std::string out, conceptCode = "RS26", format;
  bool xlsx = false;
};

// Options are checked before the folder is created, so a refused format or concept code leaves
// nothing on disk.
int templateCommand(const TemplateOptions& o, const Lang& lang) {
  const std::string& out = o.out;
  const std::string& conceptCode = o.conceptCode;
  // Spanish readers get what Excel in Spanish opens in columns.
  TemplateFormat format = lang.code() == "es" ? TemplateFormat::Excel : TemplateFormat::Plain;
  // An explicit format wins over the language's choice. It is checked with --xlsx too, although
  // the workbook is written without it.
  if (o.format == "excel")
    format = TemplateFormat::Excel;
  else if (o.format == "plain")
    format = TemplateFormat::Plain;
  else if (!o.format.empty())
    return fail(trf(lang, "--format {}: use plain or excel", o.format));
  if (conceptCode.empty() || conceptCode.size() > 4 ||
      conceptCode.find_first_of(" ,;\"*") != std::string::npos)
    return fail(trf(lang, "--concept {}: a policy concept code of 1 to 4 characters", conceptCode));
  std::error_code ec;
  // The error_code overload reports failure without throwing, and a folder that is already there
  // is not an error.
  std::filesystem::create_directories(out, ec);
  if (ec) return fail(trf(lang, "cannot create the folder {}: {}", out, systemErrorText(lang, ec.value())));
  std::string error;
  if (o.xlsx) {
    const std::string path = out + "/" + kTemplateWorkbook;
    if (std::filesystem::exists(path))
      return fail(trf(lang, "{} exists already: choose an empty folder or remove it", path));
    if (!writeTemplateWorkbook(path, conceptCode, lang, error)) return fail(error);
    std::cout << trf(lang, "starter workbook written: {} (its README sheet says the order to load "
                           "the sheets in)",
                     path)
              << "\n";
    return kExitOk;
  }
  const std::vector<TemplateFile> files = templateFiles(conceptCode, lang, format);
  // All names are checked before the first write, so one existing file refuses the whole set with
  // nothing written. If a later write fails, writeNew removes only its own file and the earlier
  // ones stay.
  for (const TemplateFile& f : files) {
    if (std::filesystem::exists(out + "/" + f.name))
      return fail(
          trf(lang, "{} exists already: choose an empty folder or remove it", out + "/" + f.name));
  }
  for (const TemplateFile& f : files)
    if (!writeNew(out + "/" + f.name, f.content, lang, error)) return fail(error);
  std::string names;
  for (const TemplateFile& f : files) names += (names.empty() ? "" : " ") + f.name;
  std::cout << trf(lang, "starter files written to {}: {}", out, names) << "\n"
            << trf(lang, "read {}/README.txt for the order to load them in", out) << "\n";
  return kExitOk;
}

}  // namespace

// Parsing fills the option values after this function has returned, so they live in shared
// pointers that the callbacks keep alive. Each callback only stores the chosen command in action,
// which is held by reference and must outlive the parsing; lang is copied.
void addSchemaCommand(CLI::App& app, Action& action, const Lang& lang) {
  auto table = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "schema", tr(lang, "list the columns of the host tables: kind, width, key and meaning"));
  // TRANSLATORS: the name of the table argument in the usage line; one word, no blanks.
  cmd->add_option(tr(lang, "table"), *table, tr(lang, "one table (EMP, ACU, PAR, ...); all when left out"));
  cmd->callback(
      [table, lang, &action] { action = [table, lang] { return schemaCommand(*table, lang); }; });

  auto o = std::make_shared<TemplateOptions>();
  CLI::App* tpl = app.add_subcommand(
      "template",
      tr(lang,
         "write starter CSV files (EMP, ACU, AGR, PAR, VTR, VSY, ESSO, PRF and a README) of "
         "a small company whose first run, after srfs4 preset --law 2026, calculates every "
         "employee"));
  tpl->add_option("--out", o->out,
                  tr(lang,
                     "folder for the files (created when missing; files there are never "
                     "overwritten)"))
      ->required();
  // default_str only sets what the help shows; the value itself comes from TemplateOptions, so the
  // two must change together.
  tpl->add_option("--concept", o->conceptCode, tr(lang, "policy concept code of the parameters"))
      ->default_str("RS26");
  tpl->add_option("--format", o->format,
                  tr(lang,
                     "plain: ',' and a decimal point, dates YYYY-MM-DD; excel: what Excel in "
                     "Spanish opens in columns (';', a decimal comma, dates dd/mm/yyyy, UTF-8 "
                     "with its mark, codes that keep their zeros); default: excel with --lang "
                     "es, else plain"));
  tpl->add_flag("--xlsx", o->xlsx,
                tr(lang,
                   "write one workbook instead (srfs4-template.xlsx): the README as its first "
                   "sheet, a sheet per table, code columns formatted as text"));
  tpl->callback([o, lang, &action] {
    action = [o, lang] { return templateCommand(*o, lang); };
  });
}

}  // namespace srfs4::app

// Applying the settings of a run to its host globals: the period, the policy
// concept (read from CPT), the year, the filter, the user, the output folder,
// the kind of run and the print settings.
#include "run/run_settings.h"

#include <unistd.h>

#include <set>
#include <sys/stat.h>

#include "core/daynum.h"
#include "core/text.h"
#include "host/connection.h"
#include "host/host.h"

namespace srfs4 {

namespace {

// The user name becomes part of the web run's file name: it may not lead
// out of the output folder or hold characters that a file name cannot.
Status checkUser(const std::string& user, const Lang& lang) {
  if (user.find('/') != std::string::npos || user.find('\\') != std::string::npos ||
      user.find("..") != std::string::npos)
    return Status::error(trf(lang,
                             "user name '{}' is refused: it may not hold '/', '\\' or '..' (it "
                             "becomes part of the output file name)",
                             user));
  for (unsigned char c : user)
    if (c < 0x20 || c == 0x7F)
      return Status::error(tr(lang, "user name is refused: it holds a control character"));
  return Status::success();
}

// The output folder with its final '/': it must exist and be writable.
Status outputFolder(const std::string& dir, std::string& folder, const Lang& lang) {
  folder = dir.empty() ? std::string("./") : dir;
  if (folder.back() != '/') folder.push_back('/');
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Status::error(trf(lang,
                             "output folder '{}' does not exist or is not a folder: create it, "
                             "or name another folder",
                             dir));
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return Status::error(trf(lang,
                             "output folder '{}' is not writable by this user: name a folder "
                             "the user may write in, or give the user the right to write there",
                             dir));
  return Status::success();
}

}  // namespace

std::string employeeFilter(Run& r, const std::vector<std::string>& codes) {
  std::string filter = "EMP.EMPLEADO IN (";
  // Each code once, as the keys compare it (trailing blanks ignored, and
  // without the NUL characters a literal cannot hold): SQLite 3.40 reports
  // "database disk image is malformed" for an IN list over a key with
  // trailing-blank collation that holds two such equal texts.
  std::set<std::string> listed;
  for (const std::string& code : codes) {
    std::string key;
    for (char c : code)
      if (c != '\0') key.push_back(c);
    if (!listed.insert(clip(key)).second) continue;
    if (listed.size() > 1) filter += ", ";
    filter += FNSQLFMT(r, code);
  }
  return filter + ")";
}

Status applySettings(Run& r, const RunSettings& s) {
  const Lang& lang = s.lang;
  if (r.db == nullptr) return Status::error(tr(lang, "no database for the run"));
  if (!s.employees.empty() && !blank(s.filter))
    return Status::error(tr(lang, "give either an employee filter or employee codes, not both"));

  Status st = checkUser(s.user, lang);
  if (!st.ok()) return st;
  std::string folder;
  st = outputFolder(s.outDir, folder, lang);
  if (!st.ok()) return st;

  std::string year = s.year;
  if (year.empty() && s.to != 0) year = std::to_string(yearOf(s.to));
  if (!year.empty() && !isFourDigitYear(year))
    return Status::error(trf(lang, "year '{}' is not a four-digit year", s.year));

  // The policy concept must exist in CPT.
  Status q;
  auto cur = r.db->select("SELECT CONCEPTO, NOMBRE FROM CPT WHERE RTRIM(CONCEPTO) = ?",
                          {Param::of(clip(s.conceptCode))}, q);
  if (!q.ok() || !cur)
    return Status::error(trf(lang, "cannot read the policy concepts (CPT): {}", q.text));
  if (clip(s.conceptCode).empty() || !cur->next(q)) {
    if (!q.ok())
      return Status::error(trf(lang, "cannot read the policy concepts (CPT): {}", q.text));
    return Status::error(
        trf(lang, "unknown policy concept '{}' (not in table CPT)", s.conceptCode));
  }
  r.CPT.Concepto = cur->text(0);
  r.CPT.Nombre = cur->text(1);

  r.GLO.F_I = s.from;
  r.GLO.F_F = s.to;
  r.SYF.ANO = fixed(year, 4);
  r.GLO.FILTRADO = s.employees.empty() ? s.filter : employeeFilter(r, s.employees);
  r.GLO.USUARIO = s.user;
  // A simulation's file names say so: the driver names the export and the
  // report after SYF:PATHKORVO, which then ends in the mark instead of '/'.
  r.SYF.PATHKORVO = s.simulate ? folder + kSimulationPrefix : folder;
  r.SYF.PROCESO_WEB = s.web ? "Zarn.exe" : "";
  r.SYF.PROCESO = fixed("SRFS4", 25);

  // The answer the device dialog starts from, and the name of the output
  // file of an interactive run (the dialog may change both).
  r.SYF.DESTINO = s.dest;
  r.SYF.TMPFILE = s.tmpfile.empty() ? folder + "SRFS4" + s.user : s.tmpfile;
  if (s.simulate) {
    std::size_t slash = r.SYF.TMPFILE.rfind('/');
    r.SYF.TMPFILE.insert(slash == std::string::npos ? 0 : slash + 1, kSimulationPrefix);
  }

  // Print settings.
  r.SYF.NCOPIAS = s.copies < 1 ? 1 : s.copies;
  r.SYF.SLCFONT = !s.font.empty();
  r.SYF.TYPEFACE = s.font;
  r.SYF.FONTSIZE = s.fontSize > 0 ? s.fontSize : 8;
  r.SYF.FONTCOLOR = 0;
  r.SYF.FONTSTYLE = 0;
  r.SYF.LANDSCAPE = s.landscape;
  r.SYF.PRINTER = s.printer;
  r.SYF.GENPRINT = "PDF";
  r.reportJobs = s.jobs;
  r.drawingTurn = s.drawingTurn;
  r.SYF.CNFOPCION = fixed(std::string("srfs4 ") + SRFS4_VERSION, 60);

  r.GLO.FECHA = today();
  r.GLO.HORA = nowSeconds();
  readVSY(r);  // the system values and GLO:EMPRESA; the procedure reads them as found
  r.explainRun = s.explain;
  r.simulation = s.simulate;
  return Status::success();
}

}  // namespace srfs4

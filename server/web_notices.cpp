// The notices of a stored run for the page (see web_notices.h).
#include "server/web_notices.h"

#include <zip.h>

#include <filesystem>

#include "explain/run_notices.h"
#include "host/connection.h"
#include "run/output_file.h"

namespace srfs4::app {

namespace fs = std::filesystem;

std::string zipFiles(const std::vector<std::string>& files, const std::string& zipPath) {
  // libzip writes the archive by name: into the temporary file, which is
  // then put in place whole.
  OutputFile out(zipPath);
  if (!out.ok()) return out.reason();
  int code = 0;
  zip_t* zip = zip_open(out.temporaryPath().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (zip == nullptr) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const std::string why = zip_error_strerror(&e);
    zip_error_fini(&e);
    out.discard();
    return why;
  }
  for (const std::string& f : files) {
    zip_source_t* source = zip_source_file(zip, f.c_str(), 0, 0);
    // Only the file name goes into the archive, not its folder. Two files with the same name make
    // zip_file_add fail, since it is not told to overwrite.
    const std::string name = fs::path(f).filename().string();
    const zip_int64_t at = source == nullptr
                               ? -1
                               : zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (at < 0) {
      // After a successful add the archive owns the source; after a failed one it is still ours to
      // free. The error text belongs to the archive, so it is copied before zip_discard releases
      // it.
      if (source != nullptr) zip_source_free(source);
      const std::string why = zip_strerror(zip);
      zip_discard(zip);
      out.discard();
      return f + ": " + why;
    }
    // The letters are compressed PDFs already.
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
  }
  // libzip reads the files and writes the archive here, so they must still exist at this point,
  // and a read error may show up only now. A failed close leaves the archive open, hence the
  // discard.
  if (zip_close(zip) != 0) {
    const std::string why = zip_strerror(zip);
    zip_discard(zip);
    out.discard();
    return why;
  }
  if (!out.commit()) return out.reason();
  return {};
}

int noticesFile(const std::string& db, WebRun& run, long long historyId, const std::string& kind,
                const Lang& lang, DrawingTurn& turn, NoticesFile& file, std::string& error) {
  if (kind != "pdf" && kind != "zip" && kind != "xlsx") {
    error = tr(lang, "Ask for the notices as file=pdf, file=zip or file=xlsx.");
    return 404;
  }
  const std::string id = std::to_string(historyId);
  // Each language has its own folder, since the file names inside do not tell the languages apart.
  const fs::path dir = fs::path(run.folder) / ("notices-" + std::string(lang.code()));
  const fs::path pdf = dir / ("notices-run-" + id + ".pdf");
  const fs::path zip = dir / ("notices-run-" + id + ".zip");
  const fs::path xlsx = dir / ("notices-run-" + id + ".xlsx");
  Status st;
  std::unique_ptr<Connection> own = openDatabase(db, false, st, lang);
  if (!own) {
    error = trf(lang, "Cannot open the database: {}", st.text);
    return 500;
  }
  // Asked again each time: the run may have been undone since.
  st = noticesAllowed(*own, historyId, lang);
  if (!st.ok()) {
    error = st.text;
    return 409;
  }
  std::lock_guard<std::mutex> lock(run.noticesMutex);
  // With an error code exists() does not throw; a failed check counts as absent and the files are
  // written again.
  std::error_code ec;
  // Written once: the zip file is the last of them.
  if (!fs::exists(zip, ec)) {
    RunNoticesRequest q;
    q.runId = historyId;
    q.outDir = dir.string();
    q.lang = lang;
    q.turn = &turn;
    const RunNoticesOutcome out = writeRunNotices(*own, q);
    if (!out.status.ok()) {
      error = out.status.text;
      return 500;
    }
    // Any entry in failed stops here, before the zip file is written, so the next request does the
    // whole job again. Only the first one is reported.
    if (!out.failed.empty()) {
      error = out.failed.front();
      return 500;
    }
    if (std::string why = zipFiles(out.files, zip.string()); !why.empty()) {
      error = trf(lang, "cannot write the notices' zip file {}: {}", zip.string(), lang.text(why));
      return 500;
    }
  }
  const bool es = lang.code() == "es";
  // The name for the browser follows the language, while the one on disk does not: run 12 in
  // Spanish is notices-run-12.pdf in its folder and downloads as avisos-corrida-12.pdf.
  const std::string base = (es ? "avisos-corrida-" : "notices-run-") + id;
  if (kind == "pdf") file = {pdf.string(), "application/pdf", base + ".pdf"};
  if (kind == "zip") file = {zip.string(), "application/zip", base + ".zip"};
  if (kind == "xlsx")
    file = {xlsx.string(), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
            base + ".xlsx"};
  return 200;
}

}  // namespace srfs4::app

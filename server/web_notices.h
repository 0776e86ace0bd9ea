// The notices of a stored run for the page: written once per run and
// language into the run's own folder (explain/run_notices.h), then served
// from there: the letters in one PDF, each employee's letter in one zip
// file, and the workbook for mail merge.
#pragma once

#include <string>

#include "server/web_jobs.h"

namespace srfs4::app {

// Which of the notices' files: "pdf" (all the letters), "zip" (one PDF an
// employee) or "xlsx" (the workbook).
struct NoticesFile {
  std::string path;         // the file to send
  std::string contentType;
  std::string downloadName;  // the name the browser saves it under
};

// The file `kind` of the notices of the stored run `historyId`, written
// into `folder` when it is not there yet (`run.noticesMutex` held while
// they are written, so that two asks write them once). 200 with `file`,
// else the HTTP status with `error` (404 for an unknown kind, 409 for a run
// that has none, 500 for a file that could not be written). Drawn holding
// the server's `turn` at Cairo's text.
int noticesFile(const std::string& db, WebRun& run, long long historyId, const std::string& kind,
                const Lang& lang, DrawingTurn& turn, NoticesFile& file, std::string& error);

// One zip file (stored, not compressed again: PDFs are) of `files` under
// their own names, written under a temporary name and renamed once whole.
// "" on success, else why not.
std::string zipFiles(const std::vector<std::string>& files, const std::string& zipPath);

}  // namespace srfs4::app

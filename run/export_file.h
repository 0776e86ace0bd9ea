// The pipe-separated export file: header line and one line per employee.
#pragma once

#include <cstdio>
#include <string>

#include "core/run.h"

namespace srfs4 {

// The open export file of a run. Lines end in CR LF, trailing blanks are not
// written, a record holds at most 5,000 characters.
struct ExportFile {
  std::string path;
  std::FILE* file = nullptr;
  ~ExportFile();
};

// Recreates the export file r.exportPath (open, close, remove, create, open).
void recreateExportFile(Run& r);
void closeExportFile(Run& r);

void writeExportHeader(Run& r);
void writeExportLine(Run& r);

}  // namespace srfs4

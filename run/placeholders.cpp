// Empty bodies that keep the project linking while this folder is written;
// each is removed from here when its real body exists.
#include "run/driver.h"
#include "run/export_file.h"
#include "run/report.h"
#include "run/trace_log.h"

namespace srfs4 {
void writeLine(Run&, std::string_view) {}
void addLineDirect(Run&, std::string_view) {}
void progress(Run&, std::string_view) {}
ExportFile::~ExportFile() {}
void recreateExportFile(Run&) {}
void closeExportFile(Run&) {}
void writeExportHeader(Run&) {}
void writeExportLine(Run&) {}
std::unique_ptr<Report> openReport(Run&, const std::string&) { return nullptr; }
void SRFS4(Run&) {}
}  // namespace srfs4

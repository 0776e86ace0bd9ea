// The workbook of a run: its rows as a sink of the run, the settings sheet's
// rows from the run's globals, the summary of changes from the export file,
// and the writing itself.
#include "run/run_workbook.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "core/picture.h"
#include "core/text.h"
#include "i18n/local_format.h"
#include "run/export_columns.h"
#include "run/signatures.h"
#include "step/trace_log.h"

namespace srfs4 {

namespace {

std::string trimmedPicture(double value, std::string_view pic) {
  std::string s = picture(value, pic);
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// The run's time of day (the procedure's clock, in the process's zone) with
// the zone named, as every output of srfs4 shows times: "08:09 (hora de
// Bogotá, UTC−5)". The zone is read, never set, on this thread.
std::string runTime(const Run& r) {
  std::string ignored;
  const TimeZone zone = TimeZone::fromEnvironment(ignored);
  const int32_t s = r.GLO.HORA;
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", s / 3600 % 24, s / 60 % 60);
  return std::string(clock) + " (" +
         zoneLabel(Lang::spanish(), zone, static_cast<UtcSeconds>(std::time(nullptr))) + ")";
}

}  // namespace

std::unique_ptr<WorkbookStream> beginRunWorkbook(const Run& r, const ExportFile& file) {
  if (r.explainRun || !file.file || !file.file->ok()) return nullptr;
  return std::make_unique<WorkbookStream>(workbookPathFor(file.path));
}

void WorkbookRows::calculated(const Run& r) {
  // As the export: no row once the user chose to end the run.
  if (r.endRequested) return;
  std::vector<std::string> fields = row_.of(r).fields;
  if (name_ < fields.size()) fields[name_] = exportText(employeeFullName(r));
  workbook_.addRow(fieldsAsRecord(std::move(fields)));
}

std::vector<LabelValue> runSettingsRows(const Run& r) {
  std::string policy = clip(r.CPT.Concepto);
  if (!blank(r.CPT.Nombre)) policy += " - " + clip(r.CPT.Nombre);
  std::string filter = clip(r.GLO.FILTRADO);
  return {
      {"Empresa", clip(r.GLO.EMPRESA)},
      {"Concepto de la política", policy},
      {"Período del", pictureDate(r.GLO.F_I, "d6.")},
      {"Período al", pictureDate(r.GLO.F_F, "d6.")},
      {"Año", clip(r.SYF.ANO)},
      {"Valor UVT", trimmedPicture(r.RetVlrUVT, "n10.2")},
      {"Empleados seleccionados", filter.empty() ? "Todos los activos" : filter},
      {"Usuario", clip(r.GLO.USUARIO)},
      {"Fecha de la ejecución", pictureDate(r.GLO.FECHA, "d6.")},
      {"Hora de la ejecución", runTime(r)},
      {"Archivo de exportación", r.exportPath},
      {"Programa", clip(r.SYF.CNFOPCION)},
  };
}

std::vector<LabelValue> changeSummaryRows(const std::string& exportPath) {
  std::ifstream in(exportPath, std::ios::binary);
  std::string line;
  bool header = true;
  ChangeTally tally;
  const std::size_t code = columnOf("EMPLEADO"), before = columnOf("PORC ANTERIOR"),
                    after = columnOf("PORC ACTUAL");
  while (std::getline(in, line)) {
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> f = exportFields(line);
    if (f.size() <= std::max({code, before, after})) continue;
    std::optional<Decimal> was = exportDecimal(f[before]);
    std::optional<Decimal> is = exportDecimal(f[after]);
    if (was && is) tally.add(f[code], *was, *is);
  }
  return tally.rows();
}

void writeRunWorkbook(Run& r, std::unique_ptr<WorkbookStream> stream,
                      const std::vector<SkippedEmployee>& skipped, const std::string& monthsPath) {
  r.workbookPath.clear();
  r.workbookError.clear();
  if (r.exportPath.empty()) return;
  WorkbookContent content;
  content.exportPath = r.exportPath;
  content.settings = runSettingsRows(r);
  if (r.changeSummary) {
    content.summary = r.changeSummary();
  } else {
    content.summary = changeSummaryRows(r.exportPath);
    const long skipped = std::max(0L, r.employeesRead - static_cast<long>(r.wb.employeeCounter));
    content.summary.insert(content.summary.begin(),
                           {"Empleados leídos", countText(r.employeesRead)});
    content.summary.insert(content.summary.begin() + 2,
                           {"Empleados no calculados", countText(skipped)});
  }
  content.signatures = signatureRows(signatureLines(r));
  content.skipped = skipped;
  content.monthsPath = monthsPath;
  if (r.watch != nullptr) {
    r.watch->enter(RunProgress::Phase::Workbook);
    const long rows = r.wb.employeeCounter;
    content.rowsWritten = [watch = r.watch, rows](long done) { watch->step(done, rows); };
  }
  std::string path = workbookPathFor(r.exportPath);
  FileMessage failure;
  // The workbook begun with the export file has its rows already; without
  // one (the file was not written by this run's export step) it is made from
  // the file.
  Status st = stream && stream->path() == path ? stream->finish(content, &failure)
                                               : writeWorkbook(content, path, &failure);
  if (st.ok()) {
    r.workbookPath = path;
  } else {
    r.workbookError = st.text;
    r.workbookErrorWords = failure.words();
    direct(r, "No se pudo escribir el libro ", path, " ", st.text);
  }
}

}  // namespace srfs4

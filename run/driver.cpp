// SRFS4: set-up of a run (destination, export file, report, progress window,
// concept-group lists), the employee pass, and the wrap-up (timing line, page
// copies, preview and printing), with every resource released on every way
// out.
#include "run/driver.h"

#include <spawn.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/wait.h>
#include <vector>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/result_sink.h"
#include "core/text.h"
#include "host/host.h"
#include "pass/pass.h"
#include "run/export_file.h"
#include "run/file_message.h"
#include "run/months_file.h"
#include "run/output_file.h"
#include "run/output_names.h"
#include "run/report.h"
#include "run/run_results.h"
#include "run/run_workbook.h"
#include "step/trace_log.h"

extern char** environ;

namespace srfs4 {

namespace {

constexpr int32_t kSecondsPerDay = 86400;

// Printing state of an interactive run: the printer switched to a file for
// the destination "Disco", and the number of copies.
struct Printing {
  bool toFile = false;
  std::string file;
  int copies = 1;
};

// The files a run writes while it goes on: the driver's, for the run's length.
struct RunFiles {
  std::unique_ptr<ExportFile> exportFile;
  std::unique_ptr<WorkbookStream> workbook;  // begun with the export file
  std::unique_ptr<Report> report;
};

// The closing of a run: runs on every way out of SRFS4, also when the run is
// abandoned at the device dialog or a routine throws.
class Closing {
 public:
  Closing(Run& r, RunFiles& files)
      : r_(r), files_(files), exceptionsAtStart_(std::uncaught_exceptions()) {}
  ~Closing() {
    if (r_.EMR_opened != 0) {
      closeEMR(r_);
      r_.EMR_opened = 0;
    }
    files_.report.reset();
    bool explain = r_.explainRun;
    // The export file is kept when it is whole (also of a run ended at a
    // stop message: it holds the employees done); an explanation keeps none.
    // A workbook begun with it and not finished by now (the run was ended
    // or failed) is given up.
    files_.workbook.reset();
    if (explain)
      discardExportFile(files_.exportFile);
    else
      closeExportFile(r_, files_.exportFile);
    std::error_code ec;
    if (explain) {
      // An explanation run leaves no output behind.
      if (!r_.exportPath.empty()) std::filesystem::remove(r_.exportPath, ec);
      if (!r_.reportPath.empty()) std::filesystem::remove(r_.reportPath, ec);
    }
    r_.sqlPolicy.clear();
    r_.sqlShared.clear();
    // A run left by an exception may hold a half-written employee: the open
    // batch is rolled back so every employee stays whole or untouched.
    if (std::uncaught_exceptions() > exceptionsAtStart_) {
      abandonWrites(r_);
    } else {
      finishWritesOnClose(r_);
    }
  }
  Closing(const Closing&) = delete;
  Closing& operator=(const Closing&) = delete;

 private:
  Run& r_;
  RunFiles& files_;
  int exceptionsAtStart_;
};

// Copies a file through an OutputFile: the copy is whole under its name or
// not there. Nothing on success; else why: the source could not be read, or
// `cannotWrite` (a message with the copy's name and the reason).
FileMessage copyFile(const std::string& from, const std::string& to, const char* cannotWrite) {
  const FileMessage unreadable{N_("the file {} could not be copied to {}: it cannot be read"),
                               {from, to}};
  std::ifstream in(from, std::ios::binary);
  if (!in) return unreadable;
  OutputFile out(to);
  char chunk[64 * 1024];
  while (out.ok() && in) {
    in.read(chunk, sizeof chunk);
    if (in.gcount() > 0) out.write(std::string_view(chunk, static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return unreadable;  // the temporary copy goes with `out`
  if (!out.commit()) return {cannotWrite, {to, out.reason()}};
  return {};
}

// Sends the PDF to the system's print spooler: lp -n COPIES [-d PRINTER] FILE,
// as an argument vector (no shell). False when lp cannot be run or fails.
bool spool(const std::string& pdf, int copies, const std::string& printer) {
  std::vector<std::string> args = {"lp", "-n", std::to_string(copies < 1 ? 1 : copies)};
  if (!printer.empty()) {
    args.push_back("-d");
    args.push_back(printer);
  }
  args.push_back("--");
  args.push_back(pdf);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "lp", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// After the preview: the pages go to the printer, or into the file of the
// generic printer when printing to a file is on.
void printReport(Run& r, const Printing& printing) {
  if (printing.toFile) {
    if (FileMessage failed = copyFile(r.reportPath, printing.file,
                                      N_("the printed file {} could not be written ({})"));
        !failed.empty()) {
      noteOutputFailure(r, failed);
      if (r.ui != nullptr)
        r.ui->message("No se pudo imprimir en el archivo " + printing.file, "Imprimir", false);
    }
    return;
  }
  if (!spool(r.reportPath, printing.copies, clip(r.SYF.PRINTER)) && r.ui != nullptr)
    r.ui->message("No se pudo enviar el reporte " + r.reportPath + " a la impresora (lp)",
                  "Imprimir", false);
}

}  // namespace

Destination destinationOf(const std::string& destino) {
  if (clip(destino) == "Disco") return Destination::Disco;
  if (sameTextUpper(destino, "Archivo")) return Destination::Archivo;
  if (sameTextUpper(destino, "MetaFile")) return Destination::MetaFile;
  return Destination::Printer;
}

int32_t elapsedTime(int32_t hini, int32_t hfnl) {
  int32_t t = hfnl - hini;
  return t < 0 ? t + kSecondsPerDay : t;
}

int copyPageFiles(Run& r, const std::vector<std::string>& pages) {
  std::string base = clip(r.SYF.TMPFILE);
  int copied = 0;
  for (const std::string& page : pages) {
    std::ifstream in(page, std::ios::binary);
    if (!in) continue;
    if (in.peek() == std::ifstream::traits_type::eof()) continue;  // empty page file
    in.close();
    ++copied;
    std::string copy = base + picture(copied, "n03") + ".wmf";
    noteOutputFailure(r, copyFile(page, copy, N_("the page copy {} could not be written ({})")));
  }
  if (copied > 0) {
    // The index file, in the export file's format (CR LF lines).
    std::string index = base + ".wsy";
    std::error_code ec;
    std::filesystem::remove(index, ec);
    OutputFile out(index);
    out.write("#REPORT,AT(344,2302,9333,8188),PAPER(256,10000,11000)#DETAIL,AT(,,,146)\r\n");
    for (int n = 1; n <= copied; ++n) out.write(base + picture(n, "n03") + ".wmf\r\n");
    if (!out.commit())
      noteOutputFailure(r,
                        {N_("the page index {} could not be written ({})"), {index, out.reason()}});
  }
  return copied;
}

void SRFS4(Run& r) {
  RunResults kept;
  SRFS4(r, kept);
}

void SRFS4(Run& r, RunResults& kept) {
  // The run state: buffers empty, run values blank, work block zeroed.
  r.sqlPolicy.clear();
  r.sqlShared.clear();
  r.wb = WorkBlock{};
  r.RPT = RPT_Texts{};
  r.LOC = LOC_Values{};
  r.traceFlag = 0;
  r.previewPrint = 0;
  r.endRequested = false;
  r.endMessage.clear();
  r.employeesRead = 0;
  r.workbookPath.clear();
  r.workbookError.clear();
  RunFiles files;
  Closing closing(r, files);
  Printing printing;

  // Requests cleared, today's date and time.
  r.GLOBALREQUEST = 0;
  r.GLOBALRESPONSE = 0;
  r.GLO.FECHA = today();
  r.GLO.HORA = nowSeconds();

  // The employment history is open for the whole run.
  openEMR(r);
  r.EMR_opened = 1;

  r.SYF.PROCESO = fixed("SRFS4", 25);

  bool web = isWebRun(r);
  if (web) {
    // The web process: always the export file, named after the process and the user.
    r.SYF.DESTINO = "ARCHIVO";
    r.SYF.TMPFILE = clip(r.SYF.PATHKORVO) + clip(r.SYF.PROCESO) + clip(r.GLO.USUARIO) + ".txt";
    std::string start = line("  iniciando ", r.SYF.PROCESO, "syf:tmpfile ", clip(r.SYF.TMPFILE));
    addLineDirect(r, start);
    progress(r, start);
    r.exportPath = clip(r.SYF.TMPFILE);
    files.exportFile = createExportFile(r);
  } else {
    // The output-device dialog; a cancel ends the run without output or timing line.
    O_GETDEV(r);
    if (r.GLOBALRESPONSE != 1) return;
  }

  // Processing starts.
  r.LOC.HINI = nowSeconds();
  r.GLOBALREQUEST = 0;
  r.GLOBALRESPONSE = 0;

  Destination dest = destinationOf(r.SYF.DESTINO);
  web = isWebRun(r);
  if (!web) {
    // Printer, copies, progress window, export file of an interactive run.
    if (dest == Destination::Disco) {
      r.SYF.SAVPRINTER = r.SYF.PRINTER;
      r.SYF.PRINTER = r.SYF.GENPRINT;
      printing.toFile = true;
      printing.file = clip(r.SYF.TMPFILE);
    }
    printing.copies = r.SYF.NCOPIAS;
    if (r.ui != nullptr) {
      r.ui->progressTitle("Generando Reporte");
      r.ui->progressUser("");
    }
    if (dest == Destination::Archivo) {
      r.exportPath = clip(r.SYF.TMPFILE) + ".txt";
      files.exportFile = createExportFile(r);
    }
  }

  if (dest == Destination::Archivo && files.exportFile) {
    writeExportHeader(*files.exportFile);
    files.workbook = beginRunWorkbook(r, *files.exportFile);
  }

  // The report of an interactive run (font and landscape: openReport).
  if (!web) {
    r.reportPath = clip(r.SYF.PATHKORVO) + clip(r.SYF.PROCESO) + clip(r.GLO.USUARIO) + ".pdf";
    files.report = openReport(r, r.reportPath);
  }

  // The outputs take the employees for as long as the run goes on; the
  // export's fields of each are made once, for its line and its row.
  ExportRow exportRow;
  std::optional<ExportLines> exportLines;
  std::optional<WorkbookRows> workbookRows;
  std::optional<SinkInRun> exportSink, workbookSink, reportSink;
  if (dest == Destination::Archivo && files.exportFile) {
    exportLines.emplace(*files.exportFile, exportRow);
    exportSink.emplace(r, *exportLines);
  }
  if (files.workbook) {
    workbookRows.emplace(*files.workbook, exportRow);
    workbookSink.emplace(r, *workbookRows);
  }
  if (files.report) reportSink.emplace(r, *files.report);
  SinkInRun keptSink(r, kept);
  // The months of each calculated employee, for the workbook's sheet of months.
  std::optional<MonthsFile> months;
  std::optional<SinkInRun> monthsSink;
  if (dest == Destination::Archivo && files.exportFile && !r.explainRun) {
    months.emplace(r, besideExport(r.exportPath, ".meses.tmp"), files.workbook.get());
    monthsSink.emplace(r, *months);
  }

  // The concept-group lists of the host library.
  O_CARGARCPR(r);
  O_CARGARCAD(r);
  O_CARGARCVR(r, "%" + clip(r.CPT.Concepto), 0);

  employeePass(r);

  r.GLO.QCPR.clear();
  r.GLO.QCAD.clear();
  r.GLO.QCVR.clear();

  // The user ended the run at a stop message: straight to the closing.
  if (r.endRequested) {
    if (printing.toFile) r.SYF.PRINTER = r.SYF.SAVPRINTER;
    return;
  }

  // A run that passes midnight gets a day added (elapsedTime), so the
  // timing line shows the time the run really took.
  r.LOC.HFNL = nowSeconds();
  r.LOC.HTTL = elapsedTime(r.LOC.HINI, r.LOC.HFNL);

  // The timing line, whatever the trace flag.
  direct(r, " Concepto ", sub(r.GLO.TAB_C, 6, 4), " POLITICA SFRS4 ", " LOC:HINI ",
         pictureTime(r.LOC.HINI, "T4"), " LOC:HFNL ", pictureTime(r.LOC.HFNL, "T4"), " LOC:HTTL ",
         pictureTime(r.LOC.HTTL, "T4"));
  // The run's writes are committed before the preview waits for the user, so
  // that no other run waits on them meanwhile.
  finishWrites(r);

  web = isWebRun(r);
  if (!web && files.report) {
    // Last page, page copies, preview and printing.
    files.report->finish(r, kept.skipped);
    // A report that could not be made whole is neither copied, shown nor
    // printed: the run reports it (r.outputFailure).
    bool drawn = files.report->complete();
    const std::vector<std::string>& pages = files.report->pagePictures();
    if (drawn && dest == Destination::MetaFile) copyPageFiles(r, pages);
    if (drawn && r.ui != nullptr) {
      bool print =
          r.ui->preview(r.reportPath, pages.empty() ? "" : pages[0], files.report->pages());
      r.previewPrint = print ? 1 : 0;
      if (print) printReport(r, printing);
    }
  }

  // Outputs closed, printer restored; the workbook is finished once the
  // export file it shows is whole.
  if (dest == Destination::Archivo) {
    exportSink.reset();
    workbookSink.reset();
    monthsSink.reset();
    const bool whole = closeExportFile(r, files.exportFile);
    std::unique_ptr<WorkbookStream> workbook = std::move(files.workbook);
    if (!whole) workbook.reset();
    // Not when the export file is missing.
    if (!r.explainRun && r.outputFailure.empty())
      writeRunWorkbook(r, std::move(workbook), kept.skipped, months ? months->close() : "");
  }
  if (!web) {
    reportSink.reset();
    files.report.reset();
    if (printing.toFile) r.SYF.PRINTER = r.SYF.SAVPRINTER;
    printing.toFile = false;
  }
  // The closing runs when `closing` goes out of scope.
}

}  // namespace srfs4

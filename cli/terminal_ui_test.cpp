// The terminal as the host's windows: answers from the terminal, from
// --yes/--no, and the defaults when standard input is not a terminal.
#include "cli/terminal_ui.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "core/run.h"

namespace srfs4::app {
namespace {

TerminalUi::Options opts(TerminalUi::Answers a, bool tty, std::string dest = "") {
  TerminalUi::Options o;
  o.answers = a;
  o.interactiveInput = tty;
  o.destination = std::move(dest);
  return o;
}

TEST(TerminalUi, QuestionsAnsweredByTerminalFlagsOrDefaults) {
  using A = TerminalUi::Answers;
  struct Case {
    const char* id;
    A answers;
    bool tty;
    const char* input;
    Ui::Answer message;  // "Sigue Mostrando?" (OK / No)
    bool stop;           // continue?
    bool print;          // preview: print?
  } cases[] = {
      {"tty yes", A::Ask, true, "s\ns\ns\n", Ui::Answer::Ok, true, true},
      {"tty no", A::Ask, true, "n\nn\nn\n", Ui::Answer::No, false, false},
      {"tty empty takes defaults", A::Ask, true, "\n\n\n", Ui::Answer::Ok, true, false},
      {"tty end of input", A::Ask, true, "", Ui::Answer::Ok, true, false},
      {"no tty never reads", A::Ask, false, "n\nn\ns\n", Ui::Answer::Ok, true, false},
      {"--yes", A::Yes, false, "", Ui::Answer::Ok, true, true},
      {"--no", A::No, false, "", Ui::Answer::No, false, false},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    TerminalUi ui(opts(c.answers, c.tty), in, out);
    EXPECT_EQ(ui.message("E001 %   19.00", "Sigue Mostrando?", true), c.message) << c.id;
    EXPECT_EQ(ui.stop("disk full RRU no se pudo"), c.stop) << c.id;
    EXPECT_EQ(ui.preview("/tmp/x.pdf", "/tmp/x.page001.png", 1), c.print) << c.id;
    EXPECT_NE(out.str().find("Sigue Mostrando?: E001 %   19.00"), std::string::npos) << c.id;
    EXPECT_NE(out.str().find("disk full RRU no se pudo"), std::string::npos) << c.id;
  }
}

TEST(TerminalUi, DeviceDialog) {
  struct Case {
    const char* id;
    std::string dest;     // --dest
    std::string tmpfile;  // --tmpfile
    bool tty;
    const char* input;
    bool goesOn;
    std::string destino, file;
  } cases[] = {
      {"--dest", "Archivo", "", false, "", true, "Archivo", "/out/SRFS4x"},
      {"--dest --tmpfile", "MetaFile", "/o/R", false, "", true, "MetaFile", "/o/R"},
      {"typed", "", "", true, "disco\n/o/print.pdf\n", true, "Disco", "/o/print.pdf"},
      {"typed default file", "", "", true, "ARCHIVO\n\n", true, "Archivo", "/out/SRFS4x"},
      {"printer asks no file", "", "", true, "impresora\n", true, "Impresora", "/out/SRFS4x"},
      {"empty cancels", "", "", true, "\n", false, "", "/out/SRFS4x"},
      {"end of input cancels", "", "", true, "", false, "", "/out/SRFS4x"},
      {"unknown cancels", "", "", true, "pantalla\n", false, "", "/out/SRFS4x"},
      {"no tty cancels", "", "", false, "archivo\n", false, "", "/out/SRFS4x"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    TerminalUi::Options o = opts(TerminalUi::Answers::Ask, c.tty, c.dest);
    o.tmpfile = c.tmpfile;
    TerminalUi ui(o, in, out);
    SYF_Globals syf;
    syf.TMPFILE = "/out/SRFS4x";
    EXPECT_EQ(ui.deviceDialog(syf), c.goesOn) << c.id;
    EXPECT_EQ(syf.DESTINO, c.destino) << c.id;
    EXPECT_EQ(syf.TMPFILE, c.file) << c.id;
  }
}

TEST(TerminalUi, DestinationNamesOfTheCommandLine) {
  EXPECT_EQ(TerminalUi::destinationName("impresora"), "Impresora");
  EXPECT_EQ(TerminalUi::destinationName("disco"), "Disco");
  EXPECT_EQ(TerminalUi::destinationName("Archivo"), "Archivo");
  EXPECT_EQ(TerminalUi::destinationName("METAFILE"), "MetaFile");
  EXPECT_EQ(TerminalUi::destinationName("pantalla"), "");
}

TEST(TerminalUi, ProgressOnlyOnATerminal) {
  for (bool tty : {false, true}) {
    std::istringstream in;
    std::ostringstream out;
    TerminalUi::Options o;
    o.interactiveOutput = tty;
    o.lang = Lang::spanish();
    TerminalUi ui(o, in, out);
    ui.progressTitle("Generando Reporte");
    ui.progressUser("E001 PEREZ");
    ui.progressCount(1, 4);
    if (tty) {
      EXPECT_NE(out.str().find("Generando Reporte"), std::string::npos);
      EXPECT_NE(out.str().find("E001 PEREZ  1 de 4 (25 %)"), std::string::npos) << out.str();
    } else {
      EXPECT_EQ(out.str(), "");
    }
  }
}

// The report's progress at the terminal: on a line of its own below the
// employees', in the reader's figures, redrawn at most every tenth of a
// second but always at its last page, then the line ended; nothing when
// standard error is not a terminal.
TEST(TerminalUi, ReportProgressOnALineOfItsOwn) {
  struct Case {
    Lang lang;
    bool tty;
    std::string first, last;  // the report's output begins and ends so
  } cases[] = {
      {Lang::spanish(), true, "\n\rreporte: página 1 de 7.039\x1b[K",
       "\rreporte: página 7.039 de 7.039\x1b[K\n"},
      {Lang::english(), true, "\n\rreport: page 1 of 7,039\x1b[K",
       "\rreport: page 7,039 of 7,039\x1b[K\n"},
      {Lang::spanish(), false, "", ""},
  };
  for (const Case& c : cases) {
    std::istringstream in;
    std::ostringstream out;
    TerminalUi::Options o;
    o.interactiveOutput = c.tty;
    o.lang = c.lang;
    TerminalUi ui(o, in, out);
    ui.progressCount(7039, 7039);
    ui.progressUser("Procesando el Empleado");
    const std::size_t employees = out.str().size();
    // 7,039 pages drawn in far less than a second: the line is redrawn a
    // few times, not once a page.
    for (int page = 1; page <= 7039; ++page) ui.reportProgress(page, 7039);
    const std::string report = out.str();
    SCOPED_TRACE(std::string(c.lang.code()) + (c.tty ? " terminal" : " no terminal"));
    if (!c.tty) {
      EXPECT_EQ(report, "");
      continue;
    }
    // The employees' line ended, the report's below it.
    const std::string shown = report.substr(employees);
    EXPECT_EQ(shown.substr(0, c.first.size()), c.first) << shown;
    ASSERT_GE(shown.size(), c.last.size());
    EXPECT_EQ(shown.substr(shown.size() - c.last.size()), c.last);
    EXPECT_LT(std::count(report.begin(), report.end(), '\r'), 50);
  }
}

// The program's words change with the language; the procedure's texts
// (the caption, the stop message, the progress title) stay as they are.
TEST(TerminalUi, QuestionsAndProgressInEitherLanguage) {
  struct Case {
    Lang lang;
    std::vector<std::string> expected;
  } cases[] = {
      {Lang::spanish(),
       {"Sigue Mostrando?: E001\n¿Aceptar? [S/n] s\n", "ERROR: RRU no se pudo\n",
        "¿Continuar el cálculo? [S/n] s\n", "Reporte: /tmp/x.pdf (2 páginas)\n",
        "¿Imprimir el reporte? [s/N] n\n", "Procesando el Empleado  3 de 4 (75 %)"}},
      {Lang::english(),
       {"Sigue Mostrando?: E001\nOK? [Y/n] y\n", "ERROR: RRU no se pudo\n",
        "Continue the run? [Y/n] y\n", "Report: /tmp/x.pdf (2 pages)\n",
        "Print the report? [y/N] n\n", "Procesando el Empleado  3 of 4 (75%)"}},
  };
  for (const Case& c : cases) {
    std::istringstream in;  // end of input: every question takes its default
    std::ostringstream out;
    TerminalUi::Options o;
    o.interactiveInput = true;
    o.interactiveOutput = true;
    o.lang = c.lang;
    TerminalUi ui(o, in, out);
    ui.message("E001", "Sigue Mostrando?", true);
    ui.stop("RRU no se pudo");
    ui.preview("/tmp/x.pdf", "/tmp/x.page001.png", 2);
    ui.progressUser("Procesando el Empleado");
    ui.progressCount(3, 4);
    for (const std::string& e : c.expected)
      EXPECT_NE(out.str().find(e), std::string::npos) << c.lang.code() << ": " << e << "\n"
                                                      << out.str();
  }
}

}  // namespace
}  // namespace srfs4::app

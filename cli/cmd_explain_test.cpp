// srfs4 explain as a command: its output and exit status.
#include <gtest/gtest.h>
#include <string>

#include "tests/fixture.h"
#include "tests/program.h"

namespace {

using srfs4::testing::Output;
using srfs4::testing::runProgram;

// Sets up a small database through the fixture, runs the program on it and judges the result by
// exit status and printed text. Both tests give employee E1 three payments of 20,000,000 inside
// the period and then call explain with nearly the same arguments. The first goes through the
// plain, technical, raw and Spanish outputs and ends with options that must be refused; the second
// puts control characters in the employee's name. Refusals are looked up in the same text as
// normal output, so a message is found there whether explain succeeds or fails.
TEST(ExplainCommand, ExplainsOnTheTerminalAndRefusesUnusableOptions) {
  srfs4::testing::Fixture fx;
  fx.basicPolicy();
  srfs4::testing::Fixture::Employee e;
  e.code = "E1";
  fx.employee(e);
  for (const char* date : {"2026-01-30", "2026-02-27", "2026-03-30"})
    fx.acu("E1", "001", date, 20000000);

  // Holds all the arguments except --employee, so that the calls below can add their own code,
  // also a blank or unknown one.
  const std::string db =
      " --db " + fx.dbPath() + " --concept RT01 --from 2026-01-01 --to 2026-06-30";
  Output ok = runProgram("explain" + db + " --employee E1");
  EXPECT_EQ(ok.status, 0) << ok.out;
  // Plain words by default, the procedure's own names with --technical.
  for (const char* words :
       {"Explanation of employee E1", "Policy concept RT01, period 2026-01-01 to 2026-06-30",
        "Withholding table and percentage", "Legal basis: Estatuto Tributario art. 383",
        "Months of the period", "PORC ACTUAL: "})
    EXPECT_NE(ok.out.find(words), std::string::npos) << words << "\n" << ok.out;
  // The procedure's own name must be absent here and present with --technical below; together the
  // two checks show that the option makes the difference.
  EXPECT_EQ(ok.out.find("Ubica_RFT"), std::string::npos) << ok.out;
  // This is how the trace lines of --raw begin, so plain output must not hold it.
  EXPECT_EQ(ok.out.find("    | "), std::string::npos);
  Output technical = runProgram("explain" + db + " --employee E1 --technical");
  EXPECT_NE(technical.out.find(
                "Explanation of employee E1: concept RT01, period 2026-01-01 to 2026-06-30"),
            std::string::npos)
      << technical.out;
  EXPECT_NE(technical.out.find("Tax table and percentage (Ubica_RFT)"), std::string::npos);
  Output raw = runProgram("explain" + db + " --employee E1 --raw");
  EXPECT_NE(raw.out.find("    |  wBaseconvertir$ "), std::string::npos) << raw.out;

  Output plainEs = runProgram("explain" + db + " --employee E1 --lang es");
  for (const char* words : {"Explicación del empleado E1", "Ingresos del período",
                            "Rentas exentas", "Límite del 40 %", "Base legal: Estatuto Tributario"})
    EXPECT_NE(plainEs.out.find(words), std::string::npos) << words << "\n" << plainEs.out;
  // In Spanish the words and the figures change (01/01/2026, 1.234,56); the
  // export line and the log's own lines stay as they are.
  Output es = runProgram("explain" + db + " --employee E1 --raw --lang es");
  EXPECT_EQ(es.status, 0) << es.out;
  for (const char* words :
       {"Explicación del empleado E1: concepto RT01, período del 01/01/2026 al 30/06/2026",
        "Tabla de retención y porcentaje (Ubica_RFT)", "Denominadores (calculaDenominadores)",
        "año 2026, UVT 52.374", "PORC ACTUAL: ", "    |  wBaseconvertir$ ",
        "líneas de registro de este paso:"})
    EXPECT_NE(es.out.find(words), std::string::npos) << words << "\n" << es.out;
  // An English heading left in the Spanish text would be found here. The Spanish word
  // Denominadores does not match, as it has a d where the English has a t.
  EXPECT_EQ(es.out.find("Denominators"), std::string::npos) << es.out;

  // Each entry is appended to arguments that are otherwise valid, so the refusal can come from the
  // added option alone. The last one passes a quoted blank, which counts as no employee.
  const struct {
    const char* args;
    const char* words;
  } refused[] = {
      {" --employee NOBODY", "no employee 'NOBODY' in the table EMP"},
      {" --employee E1 --year 26", "--year '26' is not a four-digit year"},
      {" --employee \" \"", "--employee names no employee"},
  };
  for (const auto& r : refused) {
    Output o = runProgram("explain" + db + r.args);
    EXPECT_EQ(o.status, 2) << r.args << "\n" << o.out;
    EXPECT_NE(o.out.find(r.words), std::string::npos) << r.args << "\n" << o.out;
  }
  // Written out in full because the bad value, month 13, replaces a date that the shared arguments
  // already hold.
  Output badDate = runProgram("explain --db " + fx.dbPath() +
                              " --concept RT01 --from 2026-13-01 --to 2026-06-30 --employee E1");
  EXPECT_EQ(badDate.status, 2) << badDate.out;
  // The percentage in EMP is still 0 after all the calls above: explain shows a calculation but
  // stores nothing.
  EXPECT_DOUBLE_EQ(fx.percentOf("E1"), 0);
}

// A name holding terminal escapes is shown escaped in the explanation, in
// plain words and with the trace lines, never sent to the terminal as it is.
TEST(ExplainCommand, ControlCharactersOfTheDataAreShownNotObeyed) {
  srfs4::testing::Fixture fx;
  fx.basicPolicy();
  srfs4::testing::Fixture::Employee e;
  e.code = "E1";
  // ESC ]0; up to BEL sets a terminal's title and ESC [2J clears its screen. A hex escape in C++
  // takes in all the hex digits that follow it, so the characters after these ones must not be hex
  // digits.
  e.names = "ANA\x1b]0;pwned\x07\x1b[2J";
  fx.employee(e);
  for (const char* date : {"2026-01-30", "2026-02-27", "2026-03-30"})
    fx.acu("E1", "001", date, 20000000);
  const std::string args = "explain --db " + fx.dbPath() +
                           " --concept RT01 --from 2026-01-01 --to 2026-06-30 --employee E1";
  for (const char* mode : {"", " --technical", " --raw"}) {
    Output o = runProgram(args + mode);
    EXPECT_EQ(o.status, 0) << mode << "\n" << o.out;
    // Looks for the raw bytes, while the last check of the loop looks for their visible form. Both
    // are needed: a name dropped from the output would pass this one.
    EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << mode << "\n" << o.out;
    EXPECT_EQ(o.out.find('\x07'), std::string::npos) << mode;
    // The doubled backslash stands for one printed backslash: the single ESC byte becomes the four
    // characters \x1B, with capital hex digits.
    EXPECT_NE(o.out.find("ANA\\x1B]0;pwned\\x07\\x1B[2J"), std::string::npos) << mode << "\n"
                                                                              << o.out;
  }
}

}  // namespace

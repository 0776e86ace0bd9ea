/*
 * Runs calculationPipeline once on six monthly salaries and two March payments, then prints the
 * log to standard output. It states no expectations, so it passes whatever figures come out and
 * serves only for reading the lines.
 */
#include <gtest/gtest.h>
#include <iostream>
#include "core/picture.h"
#include "tax/tax.h"
#include "income/income.h"
#include "deductions/deductions.h"
#include "tests/step_bench.h"
namespace srfs4 {
TEST(ZZDump, Lines) {
  testing::StepBench b;
  for (int m = 1; m <= 6; ++m) b.pay("SALA", "001", "2026-0" + std::to_string(m) + "-10", 3000000);
  b.pay("TIKE", "005", "2026-03-31", 1200000);
  b.pay("BTIK", "006", "2026-03-31", 1200000);
  b.param("RetAgBaseTik", "BTIK");
  b.fx.uvt(2025, 30000);
  b.fx.taxTable2020("T1");
  b.load();
  b.r.RetSemBas = "SALA"; b.r.RetAgTik = "TIKE";
  b.r.RetAgrupa_2 = b.r.RetSemDev = b.r.RetAgrupa_Int = b.r.RetSemPen = b.r.RetDed_STP = "    ";
  b.r.RetSemPm1Ps1 = b.r.RetSemPm1Ps2 = " ";
  b.r.PRF.Clase_TImp = "T1"; b.r.PRF.Exn_Sem = 25; b.r.SYF.ANO = "2026";
  b.r.PrfFechaCorteE = testing::day(2025,12,31); b.r.wb.F_I = testing::day(2025,7,1);
  b.r.RPT.BASESAL = picture(0, "n-14.2b"); b.r.RPT.BaseExc = picture(0, "n15");
  calculationPipeline(b.r);
  // The brackets make leading and trailing blanks of a line visible.
  for (auto& l : b.lines()) std::cout << "[" << l << "]\n";
}
}

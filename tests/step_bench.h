// A bench for running single calculation steps against a real host database:
// a Fixture database, a Run attached to it with one current employee, the
// trace switched on, and the log lines read back. Parameters and payroll rows
// must be added before the first step runs (the host reads the parameter
// table once per run).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/daynum.h"
#include "core/picture.h"
#include "core/run.h"
#include "core/text.h"
#include "host/connection.h"
#include "host/host.h"
#include "tests/failing_connection.h"
#include "tests/fixture.h"

namespace srfs4::testing {

// Day number of a civil date, for short test tables.
inline int32_t day(int y, int m, int d) { return dayNumber(y, m, d); }

class StepBench {
 public:
  Fixture fx;
  FailingConnection faults{fx.db()};
  Run r;

  // Employee E001 hired on 2020-01-01, window 2026-01-01 to 2026-06-30 with
  // 6 months in every denominator, UVT 40,000, web run, trace on.
  StepBench() {
    fx.policyConcept("RT01");
    Fixture::Employee e;
    e.code = "E001";
    e.codAux = "AUX1";
    fx.employee(e);
    r.db = &faults;
    attachHost(r);
    r.CPT.Concepto = "RT01";
    r.GLO.TAB_C = "     RT01";
    r.SYF.PROCESO_WEB = "Zarn.exe";
    r.traceFlag = 1;
    r.EMP.EMPLEADO = padded("E001", 20);
    r.EMP.Clave_Acum = "1";
    r.EMP.Tipo_Nomina = fixed("Q", 5);
    r.EMP.Cod_Aux = fixed("AUX1", 20);
    r.EMP.F_ANTIGUEDAD = day(2020, 1, 1);
    r.LOC.F_INI = day(2026, 1, 1);
    r.LOC.F_FIN = day(2026, 6, 30);
    r.wb.F_I = day(2026, 1, 1);
    r.wb.Denom_1 = r.wb.Denom_2 = r.wb.Denom_3 = r.wb.Denom_4 = 6;
    r.PrfDenomina_1 = 6;
    r.RetVlrUVT = 40000;
    r.RteBaseMes = fixed("", 4);
    r.Ret_VerEMR = fixed("", 4);
    r.RetSinActEMP = fixed("", 1);
    r.Prf_TipCld = fixed("", 1);
    r.PrfDen1Prop = fixed("", 4);
    r.PRF.VarAnual = fixed("", 5);
  }

  void param(const std::string& name, const std::string& value) { fx.param(name, value, "RT01"); }

  // One payroll amount of the concept `conceptCode` (in group `group`) on a date.
  void pay(const std::string& group, const std::string& conceptCode, const std::string& date,
           double value) {
    if (groups_.insert(group + "/" + conceptCode)) fx.group(group, conceptCode);
    fx.acu("E001", conceptCode, date, value);
  }

  // Loads the employee's payments for the accumulation calls of the steps.
  void load() { O_CARGARACU(r, day(2000, 1, 1), day(2100, 12, 31), "1", r.EMP.EMPLEADO); }

  // The log lines added so far, trailing blanks removed.
  std::vector<std::string> lines() { return fx.logLines(); }

  // Number of log lines that start with `prefix`.
  int count(const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines())
      if (l.rfind(prefix, 0) == 0) ++n;
    return n;
  }

 private:
  struct Seen {
    std::vector<std::string> keys;
    bool insert(const std::string& k) {
      for (const auto& x : keys)
        if (x == k) return false;
      keys.push_back(k);
      return true;
    }
  } groups_;
};

}  // namespace srfs4::testing

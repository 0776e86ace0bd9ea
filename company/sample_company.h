// A realistic sample company for the demo and for end-to-end tests: about
// fifty employees of a Colombian company with twelve months of payroll
// accumulations before a June recalculation, the policy concept and its
// parameters for the semi-annual withholding recalculation, the real UVT
// values and withholding tables, concept groups, absences, worker variables
// and employment history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/connection.h"

namespace srfs4 {

// The policy concept of the sample company (CPT:Concepto).
inline constexpr const char* kSampleConcept = "RTF2";

// The period the sample company is built for: the June 2026 recalculation,
// whose income window is June 2025 to May 2026.
struct SamplePeriod {
  int32_t from = 0;  // day number of 2025-06-01
  int32_t to = 0;    // day number of 2026-05-31
};
SamplePeriod samplePeriod();

// Fills a database whose schema exists (createSchema) and whose tables are
// empty with the sample company for the income window [periodStart,
// periodEnd]: hire dates, rehires and absences are placed relative to the
// window, and the payroll accumulations cover the window and the six months
// before it. Everything is written in one transaction; on failure nothing is
// kept and the status names the table and the row that failed. The data is
// the same on every call with the same window.
Status buildSampleCompany(Connection& db, int32_t periodStart, int32_t periodEnd);

// The sample company's policy without its people: UVT and minimum wages
// (ESSO), the withholding tables (TIM), the concept groups (AGR), the policy
// concept and the payroll types (CPT, TNM), the policy record (PRF), the
// system values of `year` (VSY, naming `company`) and the policy parameters
// (PAR). Writes inside the caller's transaction, if any; stops at the first
// failure, whose status names the table and the row.
Status writeSamplePolicy(Connection& db, int year,
                         const std::string& company = "INDUSTRIAS ANDINAS DEL CAFE S.A.S.");

// The legal monthly minimum wage of a year that the sample policy is built
// on (the last known for later years). The UVT of a year is publishedUvt
// (company/presets.h).
double sampleMinimumWage(int year);

// Employee share of the pension solidarity fund by contribution base in
// minimum wages (0 below 4, 1 % to 2 % above).
double solidarityRate(double ibc, double smmlv);

// A contribution as it is paid: rounded up to the next hundred pesos.
double contribution(double base, double rate);

}  // namespace srfs4

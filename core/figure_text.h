// Figures for the reader (explanation, summary, page, command lines): the
// way the report writes them, in either language. Amounts group thousands
// with commas ("82,258,676", "861,816.67"), percentages carry two decimals
// ("19.00"), dates are dd.mm.yyyy. Rounding is half away from zero and a
// non-finite value reads 0 (never "nan" or "inf").
#pragma once

#include <cstdint>
#include <string>

namespace srfs4 {

// An amount grouped in thousands with `decimals` places (0: whole).
std::string amountText(double value, int decimals = 0);

// An amount grouped in thousands: whole when it is whole, else with two
// decimals ("1,340", "3,447,955.17").
std::string figureText(double value);

// A count grouped in thousands ("19,720").
std::string countText(long long value);

// A percentage with two decimals, without the sign ("19.00", "0.50").
std::string percentText(double value);

// A day number as the report writes it ("30.11.2026"); "" for day 0.
std::string dateText(int32_t day);

}  // namespace srfs4

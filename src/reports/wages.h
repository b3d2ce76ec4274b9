#pragma once
// Wage statements of the dealers, measurers and installers: each person's
// amounts and orders added up over the orders table in its current record
// order, one line a person, in a text file under mzdy\ shown in the viewer.

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/short_string.h"

// One 43-byte record of the wage work file (DEALER.$$$, MERAC.$$$,
// MONTAZ.$$$); record k belongs to the person whose code is k, record 0 is
// not used.
struct WageRecord {
  std::int16_t code = 0;    // 0: no person
  ShortString name;         // at most 32 characters
  double amount = 0;        // the sum of the person's amounts
  std::int32_t orders = 0;  // how many amounts were added; stored as 16 bits, capped at 32767
};

inline constexpr std::size_t kWageRecordSize = 43;
using WageRecordBytes = std::array<std::uint8_t, kWageRecordSize>;

WageRecordBytes EncodeWageRecord(const WageRecord& record);

// role: "dealer", "merac" or "montaz". Mode 0: every person, after the
// question whether those with nothing are shown too; mode 1: one person
// chosen in the code-list picker; mode 2: like mode 0, written to mzdy.$$$
// and not shown. Modes 0 and 1 write mzdy\mYYMMDD.txt and show it.
void RunWageStatement(const ShortString& role, std::uint8_t mode);

// The same; true when the statement file was written whole.
bool WriteWageStatement(const ShortString& role, std::uint8_t mode);

// The three statements joined in mzdy\mzdy.txt (dealers, measurers,
// installers) and shown.
void RunCombinedWageStatement();

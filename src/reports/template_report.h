#pragma once
// Template reports: the orders table printed as a series of filled-in forms
// (the template N.frm), several to a page, ending with a cumulation block
// (the template N.kum) in which named fields are replaced by their totals
// or date ranges over the records printed.

#include <array>
#include <cstdint>

#include "text/short_string.h"

// One placeholder of the cumulation template.
struct CumulationSlot {
  ShortString name;         // the field name, at most 20 characters
  std::uint8_t column = 0;  // column of the placeholder's "$" within its line
  int line = 0;             // body line of the placeholder; 0: the slot holds none
};

inline constexpr int kCumulationSlots = 10;
inline constexpr std::size_t kCumulationNameLength = 20;
inline constexpr std::size_t kReportLineWidth = 80;

// Slots 1..10 as the last ParseCumulationTemplate left them; slot 0 is never used.
extern std::array<CumulationSlot, kCumulationSlots + 1> CumulationSlots;
extern int CumulationSlotCount;

// Reads N.kum, fills the slots and writes the work file N.$$$: each body
// line as 80 characters with its placeholders blanked. Without N.kum the
// work file stays empty. False when N.kum is there but the work file could
// not be written whole: its totals would be lost.
bool ParseCumulationTemplate(const ShortString& templateName);

// Writes zostavy\zYYMMDD.txt from the orders table (in its current record
// order) with the form N.frm and the cumulation N.kum, then shows it in the
// viewer. Esc stops the run after the current record.
void RunTemplateReport(const ShortString& templateName, const ShortString& title);

// RunTemplateReport up to the viewer, into reportName: true when the report
// is written (whole, or up to an Esc) and can be shown.
bool WriteTemplateReport(const ShortString& templateName, const ShortString& title, const ShortString& reportName);

void ResetTemplateReportState();

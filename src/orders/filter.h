#pragma once
// The filter of the order register. The user fills the order form with
// conditions (a value and an operator per field); a filter step builds a
// record order of the orders that meet them all and puts it in place of the
// current one. Steps stack, the last one can be undone, and cancelling
// rebuilds the full record order.
//
// Files, T being the orders table: T.ind the current record order, T1.ind
// the order before the last step (one step of undo), temp.ind the order a
// step builds, and filter.ind the marker: a filter is in force while it
// exists. They are copied and deleted through the command interpreter.

#include <array>
#include <cstdint>

#include "formats/dbf_layout.h"
#include "text/short_string.h"

// Operator numbers; 0 is no condition.
namespace condition_operator {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kEquals = 1;          // "= "
inline constexpr std::uint8_t kContains = 2;        // "=*" the condition's leading word occurs in the value
inline constexpr std::uint8_t kLacks = 3;           // "<>" it does not
inline constexpr std::uint8_t kLess = 4;            // "< "
inline constexpr std::uint8_t kGreater = 5;         // "> "
inline constexpr std::uint8_t kLessOrEqual = 6;     // "<="
inline constexpr std::uint8_t kGreaterOrEqual = 7;  // ">="
inline constexpr std::uint8_t kDropped = 8;         // "  " no test
inline constexpr int kCount = 8;
}  // namespace condition_operator

// The operator of each field 1..80 (entry 0 belongs to no field). Items
// that show the same field share its condition.
extern std::array<std::uint8_t, dbf::kMaxFields + 1> ConditionOperators;

// Two characters, and twelve for the name shown on the message line.
ShortString ConditionSymbol(std::uint8_t op);
ShortString ConditionName(std::uint8_t op);

// Whether the record's value meets the condition: texts compared in the
// order of the alphabet (cp852::CompareAlphabetically), a text that begins
// a longer one being the smaller, letter case counting; the values of a
// number field (numbers) by their value, except for "=*" and "<>", which
// look for the condition's leading word, accented letters and all, in any
// field. Operators 0 and 8 always hold.
bool ConditionHolds(std::uint8_t op, const ShortString& value, const ShortString& condition, bool numbers = false);

void ClearConditions();

// Saves the order shown at the position and turns the form into the
// condition form: every field blank, POR_CIS showing FILTER. The totals are
// those of the blind summary painted with it.
void StartConditionEntry(const ShortString& table, std::uint16_t position, double& totalArea, double& blindCount);

// After an edit of item itemNumber in condition entry: the operator is
// picked on the frame's bottom row and its symbol shown beside the item.
void ChooseCondition(int itemNumber);

// The symbols of the operators chosen so far beside their items, for a
// condition form painted again.
void ShowConditionSymbols();

enum class FilterOutcome {
  Found,         // the record order holds the hits; the marker is written
  NothingFound,  // the record order stays; the marker is removed
  NotRun,        // a file could not be copied or written: the record order and the marker as
                 // before; the undo copy may already be a copy of the current order
};

// One filter step over the current record order with the conditions held
// in FieldValues and ConditionOperators.
FilterOutcome ApplyFilter(const ShortString& table);

// The filter keys of the register. Each reopens the table and reads and
// paints the last position of the record order it leaves, and returns that
// position (0 when the order is empty).
std::uint16_t ApplyFilterStep(const ShortString& table, double& totalArea, double& blindCount);
std::uint16_t CancelFilter(const ShortString& table, double& totalArea, double& blindCount);
std::uint16_t UndoFilterStep(const ShortString& table, double& totalArea, double& blindCount);

void ResetFilterState();

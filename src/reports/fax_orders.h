#pragma once
// FAX orders: the blinds of the orders not yet ordered are ordered from the
// supplier under the next FAX number, or the FAX of an earlier number is
// printed again. Every order carries the number of its FAX in its field FAX
// (0 or blank while not yet ordered); fax.dat holds the highest number used.
// The blinds of the orders with the number are collected from zaluzie.dat,
// identical blinds of one order joined into one line, and the sheet is
// written to faxy\fYYMMDD.txt and shown in the viewer.

#include <cstdint>
#include <optional>
#include <vector>

#include "reports/fax_sheet.h"
#include "text/short_string.h"

// FAX numbers are 16-bit: no number above this is ever given.
inline constexpr std::int32_t kHighestFaxNumber = 32767;

// faxNumber 0 asks the user for the number (0, nothing or Esc: a new FAX).
void RunFaxOrders(std::int16_t faxNumber, std::uint8_t faxType);

// The run once the number is known (0: a new FAX, which numbers the orders
// not yet ordered): the selection, the joining, the sheet and the counter.
// The sheet's name; nothing when no sheet was made (a message says why).
std::optional<ShortString> MakeFaxSheet(std::int32_t number, std::uint8_t faxType);

// The number on the counter file's first line; a missing file is created
// holding 0.
std::int32_t ReadCounterFile(const ShortString& name);
// The same, but no number when the file was missing (it is then created
// holding 0) or holds none: empty, damaged or unreadable (then `unreadable`).
struct CounterReading {
  std::optional<std::int32_t> number;
  bool unreadable = false;
};
CounterReading ReadCounterNumber(const ShortString& name);
// Replaces the counter file by one line holding value; false when it could
// not be written (the old file is then left as it was).
bool WriteCounterFile(const ShortString& name, std::int16_t value);

// Writes the orderable blinds of the orders that carry faxNumber (and are
// not marked for deletion) to baseName.$$1, each order closed by a
// separator; the count of records written, 0 when nothing was selected
// (a message says why). With `positions`, only the orders at those positions
// of the record order are looked at (those a new FAX has just numbered and
// taken); without, every order.
std::int32_t SelectFaxItems(std::int16_t faxNumber, const ShortString& baseName,
                            const std::vector<std::uint16_t>* positions = nullptr);

// Within each order the first blind of each width, height and colour takes
// in the later identical ones (their pieces become 0), up to 999 pieces on
// one line. A record whose colour reads as 0 (the separator) ends the run
// that a blind can join.
void JoinFaxItems(std::vector<FaxItem>& items);

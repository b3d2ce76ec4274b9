#pragma once
// The FAX sheet for the blinds supplier: the joined blinds of one FAX as a
// table that runs down the page in blocks standing side by side, each order
// closed by its area and piece totals (aluminium and coloured), the whole
// FAX closed by the grand totals on the last line of the last page. A page
// is composed in memory and written whole, followed by a form feed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/short_string.h"

// One record of the FAX work files: a blind with its piece count, or (pieces
// 0, no size, a blank colour) the separator that closes an order.
struct FaxItem {
  ShortString OrderId;  // at most 6 characters
  std::int16_t Pieces = 0;
  double Width = 0;  // centimetres
  double Height = 0;
  ShortString Colour = ShortString::Repeat(5, ' ');  // at most 5 characters
};

inline constexpr std::size_t kFaxItemSize = 27;
using FaxItemBytes = std::array<std::uint8_t, kFaxItemSize>;

FaxItemBytes EncodeFaxItem(const FaxItem& item);
FaxItem DecodeFaxItem(const FaxItemBytes& bytes);
FaxItem FaxSeparator(const ShortString& orderId);

// The sheet type laid out for a FAX_TYP value: 1 without the order column,
// every other value 2 (with it).
int FaxSheetType(int faxType);

// The page that FAX_SIR and FAX_DLZ set, as the sheet uses it: at most 80
// characters wide. When it is too narrow for one block of the type, or too
// short for the title, a head and one row with its totals, the text that
// says so; otherwise the empty text.
ShortString FaxPageProblem(int faxType);

// Writes the sheet of the FaxItem file itemsFileName (read from its first
// record to its end; the last record closes the list and is not printed) to
// sheetFileName and deletes the items file through the command interpreter.
// The sheet is written beside its name and takes it only when whole. False
// when it could not be written: the disk message has waited for a key and
// the sheet there before, if any, stays.
bool WriteFaxSheet(const ShortString& itemsFileName, const ShortString& sheetFileName, std::int16_t faxNumber,
                   std::uint8_t faxType);
// The same, from the items that file holds, already in memory (nothing: they
// could not be read).
bool WriteFaxSheet(const std::vector<FaxItem>* items, const ShortString& itemsFileName,
                   const ShortString& sheetFileName, std::int16_t faxNumber, std::uint8_t faxType);

#pragma once
// The file viewer: a text file shown in a frame, scrolled with the arrows,
// PgUp/PgDn (the window's 22 rows), Home and End, and printed on Enter. It
// sees the file through an index of its line offsets (formats/text_line_index.h),
// so an output of any length opens at once. The doubly linked list of
// LineNodes lives on here for the FAX sheet layout, which builds its pages in it.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "printing/printer.h"
#include "text/short_string.h"

// One line of text in memory.
struct LineNode {
  LineNode* previous = nullptr;
  ShortString text;  // at most 80 characters are stored
  LineNode* next = nullptr;
};

// What one node takes of the free memory, and what must be left before one is made.
inline constexpr std::size_t kLineNodeSize = 149;
inline constexpr std::size_t kLineNodeReserve = 2 * kLineNodeSize;

// Makes a node with the first 80 characters of text, linked right after last
// (nullptr starts a new list). When memory is short: the shortage message
// stays on the message line, the tick goes off, and last comes back unchanged.
LineNode* AppendLineNode(LineNode* last, const ShortString& text);

// Unlinks and releases node; returns its predecessor, else its successor, else nullptr.
LineNode* RemoveLineNode(LineNode* node);

// Bytes held by line nodes now; they count against the free memory.
std::size_t LineNodeBytesInUse();

// Shows fileName (a DOS name) and prints it on Enter to printerName, each
// line after leftMargin blanks. A printer that fails gives the printer
// message with its reason (ENTER tries again, ESC stops printing).
void ViewFile(const ShortString& fileName, int leftMargin, int textColour, int background,
              const ShortString& printerName);

// The channel to a printer name: LPT1 and PRN are the device map's printer,
// any other name is a file.
std::unique_ptr<PrinterChannel> OpenPrinterChannel(const ShortString& printerName, const ShortString& document = {});

// Tests: printer channels come from this factory (an empty one: the real ones).
using PrinterChannelFactory = std::function<std::unique_ptr<PrinterChannel>(const ShortString&)>;
void SetPrinterChannelFactoryForTesting(PrinterChannelFactory factory);

void ResetViewerState();

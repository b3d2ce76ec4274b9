#pragma once
// The code lists of dealers, measurers and installers: files of numbered
// surnames, looked up by code or kept up in a window where the user moves,
// adds names, corrects them and marks them for deletion.

#include <array>
#include <cstdint>

#include "text/short_string.h"

// One 36-byte record of a code-list file.
struct CodeListEntry {
  std::int16_t Code = 0;   // the entry's index at creation, 1..999
  ShortString Name;        // at most 32 characters
  std::uint8_t Deleted = 0;  // 1: marked for deletion
};

inline constexpr std::size_t kCodeListEntrySize = 36;
inline constexpr std::size_t kCodeListNameRoom = 32;
using CodeListEntryBytes = std::array<std::uint8_t, kCodeListEntrySize>;

CodeListEntryBytes EncodeCodeListEntry(const CodeListEntry& entry);
CodeListEntry DecodeCodeListEntry(const CodeListEntryBytes& bytes);

// The two texts the code-lists menu and the wage statements hand to the
// picker; they keep what the last of those calls left in them.
ShortString& CodeListSecondText();
ShortString& CodeListNameText();

// Look-up code -1: both texts blanked, result 0, the file untouched. A live
// entry with the look-up code: its name, its code, no window. Otherwise the
// window opens with the cursor moved down startLine - 1 times; the result is
// the code of the entry under the cursor on leaving and nameText its name.
// pickMode: typing edits only lines past the entries there at opening, and
// Enter on an existing entry picks it.
std::int16_t CodeListPicker(const ShortString& title, const ShortString& fileName, ShortString& secondText,
                            ShortString& nameText, bool pickMode, std::int16_t lookupCode, std::int16_t startLine);

void ResetCodeListPickerState();

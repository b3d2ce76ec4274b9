#pragma once
// The program's fixed texts that several rooms show, each in one place.

#include "text/cp852.h"
#include "text/short_string.h"

namespace shared_text {

// A write that did not reach the disk: a read-only file or folder, a full disk.
inline constexpr ShortString kDiskWriteError = "Chyba zápisu na disk. Pracovný disk chránený proti zápisu."_cp;
inline constexpr ShortString kPrinterError = "Chyba tlačiarne, alebo tlačiaren nepripravená. ENTER-znova ESC-koniec"_cp;

}  // namespace shared_text

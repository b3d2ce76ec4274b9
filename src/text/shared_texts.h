#pragma once
// The program's fixed texts that several rooms show, each in one place.

#include "text/cp852.h"
#include "text/short_string.h"

namespace shared_text {

// A write that did not reach the disk, by its cause: a read-only file or
// folder, a full disk, a disk that fails.
inline constexpr ShortString kDiskWriteError = "Chyba zápisu na disk. Pracovný disk chránený proti zápisu."_cp;
inline constexpr ShortString kDiskFull = "Chyba zápisu na disk. Na disku nie je voľné miesto."_cp;
inline constexpr ShortString kDiskFault = "Chyba zápisu na disk. Chyba disku."_cp;

// The disk message for the errno of a failed write: no room (ENOSPC,
// EDQUOT, EFBIG), a disk error (EIO and any other), and otherwise the
// write-protected one, also for a folder that is not there and for 0.
// (The message for the file layer's latest failure: files/disk_message.h.)
ShortString DiskWriteErrorText(int error);

// A typed text that is no number: the field keeps its value.
inline constexpr ShortString kNotANumber = "Nesprávne číslo"_cp;

inline constexpr ShortString kPrinterError = "Chyba tlačiarne, alebo tlačiaren nepripravená. ENTER-znova ESC-koniec"_cp;

}  // namespace shared_text

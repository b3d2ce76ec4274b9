#pragma once
// Archive and restore (F2 and F3 of the disk menu): the blinds file and the
// orders table are packed into archiv.zip, made into archiv.exe and copied
// to the folder archiv on a drive A: to D: (through the device map); a
// restore copies archiv.exe back and unpacks it over the working files.

#include <cstdint>

#include "text/short_string.h"

// Mode 1 archives, mode 2 restores.
void ArchiveOrRestore(std::int16_t mode);

// Copies source to targetDirectory\targetName (targetName in the working
// directory when targetDirectory is empty) with the progress bar. The copy
// is written to a temporary in the target folder and renamed over the
// target only when complete, so a full disk or Esc keeps the old target.
// True when the copy was completed; otherwise its message stands.
bool CopyFileWithProgress(const ShortString& source, const ShortString& targetName, const ShortString& targetDirectory);

// "Copy ARCHIV.EXE " with a bar of 40 characters and the percentage.
void ShowCopyProgress(std::int32_t done, std::int32_t total);
// The text ShowCopyProgress shows.
ShortString CopyProgressText(std::int32_t done, std::int32_t total);

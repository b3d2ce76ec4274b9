#pragma once
// Archive and restore (F2 and F3 of the disk menu): the blinds file and the
// orders table are packed into archiv.zip, made into archiv.exe and copied
// to the folder archiv on a drive A: to D: (through the device map); a
// restore copies archiv.exe back and unpacks it over the working files.

#include <cstdint>

#include "text/short_string.h"

// What an archive or a restore did. The work draws only the copy's progress
// bar and, when the copy fails, the copy's own message, which then stands
// (message empty); the screen shows the message of every other outcome.
struct DiskOutcome {
  enum class Kind {
    kDone,     // the archive is on the drive, or the files are restored
    kRefused,  // nothing was done: a file to archive is missing
    kFailed,   // file could not be made, copied or unpacked; the files stay as they were
  };
  Kind kind = Kind::kDone;
  ShortString file;     // the file, as the program names it (kRefused, kFailed)
  ShortString message;  // the message line's text
};

// The work, after the questions: drive is the letter 'A'..'D'.
DiskOutcome ArchiveToDrive(std::uint8_t drive);
DiskOutcome RestoreFromDrive(std::uint8_t drive);

// The disk menu's F2 and F3: the questions, the work, its message.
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

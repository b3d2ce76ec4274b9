#pragma once
// Archive and restore (F2 and F3 of the disk menu): the blinds file and the
// orders table are packed into archiv.zip, made into archiv.exe and copied
// to the folder archiv on a drive A: to D: (through the device map); a
// restore copies archiv.exe back and unpacks it over the working files.

#include <cstdint>

#include "text/short_string.h"

// What one copy of a file did.
struct CopyOutcome {
  enum class Kind {
    kDone,     // the target holds the source's bytes
    kStopped,  // the user stopped it; the target stays as it was
    kFailed,   // the target stays as it was, for the cause given
  };
  enum class Cause {
    kNone,
    kSourceMissing,  // no file to copy
    kNoAccess,       // the source could not be read, or the target not made or written
    kDriveFull,
    kDamaged,  // the copy reads back from the drive other than it was written
  };
  Kind kind = Kind::kDone;
  Cause cause = Cause::kNone;
  ShortString file;  // kFailed: the file, as the program names it
};

// The message line's text for a copy that did not complete; empty for one
// that did, and for a damaged copy, which its caller words.
ShortString CopyMessage(const CopyOutcome& copy);

// What the screen is told as a copy goes on; by default nothing is shown and
// the copy runs to its end.
class CopyWatcher {
 public:
  virtual ~CopyWatcher() = default;
  virtual void Progress(std::int64_t /*done*/, std::int64_t /*total*/) {}  // in bytes
  // Asked after a block is read and after it is written; the answer at the
  // block's end counts.
  virtual bool StopWanted() { return false; }
};

// What an archive or a restore did. The work draws nothing; the screen shows
// the message of the copy that did not complete, if one did not, and then
// the outcome's message.
struct DiskOutcome {
  enum class Kind {
    kDone,     // the archive is on the drive, or the files are restored
    kRefused,  // nothing was done: a file to archive is missing
    kStopped,  // the user stopped the copy; the files stay as they were
    kFailed,   // file could not be made, copied or unpacked; the files stay as they were
  };
  Kind kind = Kind::kDone;
  ShortString file;     // the file, as the program names it (kRefused, kStopped, kFailed)
  ShortString message;  // the message line's text, after the copy's own
  CopyOutcome copy;     // the last copy made, if any (after a whole archive, its dated copy)
};

// The work, after the questions: drive is the letter 'A'..'D'. With no
// watcher nothing is shown, and no terminal is needed.
DiskOutcome ArchiveToDrive(std::uint8_t drive, CopyWatcher& watcher);
DiskOutcome ArchiveToDrive(std::uint8_t drive);
DiskOutcome RestoreFromDrive(std::uint8_t drive, CopyWatcher& watcher);
DiskOutcome RestoreFromDrive(std::uint8_t drive);

// The disk menu's F2 and F3: the questions, the work, its message.
// Mode 1 archives, mode 2 restores.
void ArchiveOrRestore(std::int16_t mode);

// Copies source to targetDirectory\targetName (targetName in the working
// directory when targetDirectory is empty), telling the watcher. The copy
// is written to a temporary in the target folder and renamed over the
// target only when complete, so a full disk or a stop keeps the old target.
CopyOutcome CopyFileTo(const ShortString& source, const ShortString& targetName, const ShortString& targetDirectory,
                       CopyWatcher& watcher);
// The same on the screen: the progress bar, Esc to stop, the message of a
// copy that did not complete, which then stands. True when it completed.
bool CopyFileWithProgress(const ShortString& source, const ShortString& targetName, const ShortString& targetDirectory);

// "Copy ARCHIV.EXE " with a bar of 40 characters and the percentage.
void ShowCopyProgress(std::int32_t done, std::int32_t total);
// The text ShowCopyProgress shows.
ShortString CopyProgressText(std::int32_t done, std::int32_t total);

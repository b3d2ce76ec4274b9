#pragma once
// Replacing several files of the working directory together: after a kill,
// a full disk or a power cut either all of them are replaced or none.
//
// The new contents are written to temporaries beside their targets. A small
// journal in the working directory names the pairs: first as "prepared"
// (the temporaries may be incomplete), then as "committed" (they are whole
// and on disk). Only then are the temporaries renamed over their targets. A
// start of the program finishes a committed swap and rolls back a prepared
// one, so a run that was cut off is completed or undone before anything
// reads the files.

#include <filesystem>
#include <vector>

#include "text/cp852.h"
#include "text/short_string.h"

// The journal; it lives in the working directory.
inline constexpr const char* kFileSwapJournal = "vymena.$$2";

struct FileSwap {
  std::filesystem::path temporary;  // beside target, in the same folder
  std::filesystem::path target;
};

// Records the swaps as prepared; a swap left pending before is completed or
// rolled back first. False (errno set) when the journal cannot be written
// (EINVAL: a name outside the working folder, a temporary that is not a
// work name; EEXIST: an untrusted journal stands); nothing is changed then.
bool PrepareFileSwap(const std::vector<FileSwap>& swaps);

// Puts the temporaries on disk, marks the swap committed and renames each
// temporary over its target. False (errno set) when the swap could not be
// committed: then it is rolled back (temporaries removed) and the targets
// are as they were. A rename that fails after the commit ends the program
// with the run-time error report; the next start completes the swap.
bool CommitFileSwap(const std::vector<FileSwap>& swaps);

// Removes the temporaries and the journal of a prepared swap.
void AbandonFileSwap(const std::vector<FileSwap>& swaps);

// What CompletePendingFileSwap found.
enum class PendingSwap {
  kNone,       // no journal
  kDone,       // a committed swap completed, or a prepared one rolled back
  kFailed,     // a committed swap that cannot be completed (errno set)
  kUntrusted,  // a journal that cannot be read, or names a file outside the
               // working folder or not one of the program's work files:
               // left alone, and no file is touched
};

// Completes a committed swap or rolls back a prepared one left by a run that
// was cut off. The journal names files relative to the working folder.
PendingSwap CompletePendingFileSwap();

// The same for the program at its start and after a restore: an untrusted
// journal is reported on the message line (waiting for a key), a swap that
// cannot be completed ends the program with the run-time error report.
void CompletePendingFileSwapOrReport();

// What the user is told of a journal left alone.
inline constexpr ShortString kUntrustedJournalText = "Subor vymena.$$2 je neplatny, subory ostali bez zmeny."_cp;

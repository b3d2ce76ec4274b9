#pragma once
// One program per working folder. Two programs on one folder would append
// over each other's orders and blinds, so the program takes an exclusive
// lock on the working folder itself at its start. The system drops the lock
// when the process ends in any way, a kill included, so none is ever left
// behind; no file is made for it.

#include <filesystem>
#include <string>

// Takes the lock on the working folder, or keeps it when this process holds
// it already (a lock held on another folder is given up). False when another
// process holds it. Where the file system has no locks, true.
bool LockWorkingFolder();

// Gives the lock up (tests that start the program on the same folder).
void UnlockWorkingFolder();

// The text for a start on a folder another program works in, in UTF-8.
std::string FolderInUseText(const std::filesystem::path& folder);

#pragma once
// A count of the moments at which files may have changed behind the
// program's back: around every child process, and wherever the program
// itself replaces files outside the table engine. Copies of files kept in
// memory stay true while the count stands still.

#include <cstdint>

std::uint64_t FileChangeCount();
void NoteFilesMayHaveChanged();

/*
 * Keeps one process-wide counter that starts at zero and rises.
 */
#include "files/file_changes.h"

namespace {
std::uint64_t changes = 0;
}

std::uint64_t FileChangeCount() { return changes; }

void NoteFilesMayHaveChanged() { ++changes; }

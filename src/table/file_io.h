#pragma once
// Plain file access for the table engine: DOS names, reads and writes at an
// offset that go on until done. Each caller opens, works and closes.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "text/short_string.h"

namespace table_io {

// A file descriptor, or -1 with errno set (a name whose drive is not mapped
// gives ENOENT). flags as for open(2); files are created with mode 0666
// less the umask.
int OpenDosFile(const ShortString& dosName, int flags);
// stat(2) of a DOS name; false with errno set.
bool StatDosFile(const ShortString& dosName, struct stat& info);
void ForgetResolvedNames();

// Reads until count bytes or the end of the file; the bytes read, or -1.
long ReadAt(int fd, void* data, std::size_t count, std::uint64_t offset);
// Writes all count bytes; false with errno set (files/storage.h).
bool WriteAt(int fd, const void* data, std::size_t count, std::uint64_t offset);
// Closes; false when the close reported a late write error.
bool Close(int fd);

// Closes, ending the program with the run-time error report when closing fails.
void CloseOrEnd(int fd);
// Ends the program with the run-time error report of errno.
[[noreturn]] void EndWithOsError();

}  // namespace table_io

#pragma once
// The one file layer under all storage: the table engine, the blinds and
// list files, the file replacement, the report writers and the interpreter
// open, write, sync, rename and remove files only through it. Each call
// returns true, or false with errno set and the failure kept for
// LastStorageFailure(): what was being done, the file, the errno. A failure
// that is not a plain "not there" is also written as one line to the
// program's log (see storage_log.h).
//
// The layer remembers which files were written in place since their last
// sync, so that a caller can make a run of writes durable at the moment it
// counts (SyncWrittenFiles), and so that the fault seam below can forget
// exactly those writes when it cuts the power.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace storage {

// The mode a new file is made with, less the umask.
inline constexpr mode_t kNewFileMode = 0666;
// The mode of a file written to take target's place: target's own, or
// kNewFileMode less the umask when there is none.
mode_t ModeFor(const std::filesystem::path& target);

struct Failure {
  const char* operation = "";  // "write", "sync", "rename", ...
  std::string file;
  int error = 0;  // 0: nothing failed since the last reset
};
const Failure& LastStorageFailure();
void ResetStorageState();  // forgets failures, written files and faults (tests)

// A descriptor, or -1. flags as for open(2).
int Open(const std::filesystem::path& path, int flags, mode_t mode = kNewFileMode);
// The same for a run's work file, which its run checks and nothing reads
// after a restart: its writes are never synced (SyncWrittenFiles passes it by).
int OpenWorkFile(const std::filesystem::path& path, int flags);
// The same for a replacement's named temporary, which its commit syncs
// itself (SyncWrittenFiles passes it by, as it does an unnamed one).
int OpenNamedTemporary(const std::filesystem::path& path, int flags, mode_t mode);
// Reads until count bytes or the end of the file; `got` is what was read.
bool ReadAt(int fd, void* data, std::size_t count, std::uint64_t offset, std::size_t& got);
// Writes every byte, at the descriptor's offset or at `offset`; a write
// the disk takes nothing of fails with ENOSPC.
bool WriteAll(int fd, const void* data, std::size_t count);
bool WriteAllAt(int fd, const void* data, std::size_t count, std::uint64_t offset);
bool Truncate(int fd, std::uint64_t length);
bool SyncData(int fd);  // fdatasync: the bytes and the length, not the times
bool Sync(int fd);      // fsync
// fsync of the file by its name, opened to read (a write-protected one too);
// it counts as the sync of the writes made to it through the layer.
bool SyncFile(const std::filesystem::path& path);
// A folder's entries; a file system that cannot sync a folder counts as done.
bool SyncFolder(const std::filesystem::path& folder);
// Closes; a late write error reported by close counts as a failure.
bool Close(int fd);
bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);
bool Remove(const std::filesystem::path& path);

// A failure the caller found itself (a write-protected file, a copy that
// the interpreter could not make): kept and logged as the layer's own.
// Always false.
bool Refuse(const char* operation, const std::filesystem::path& file, int error);

// Syncs (fdatasync) every file written in place through the layer since its
// last sync, still open or closed since. False when one could not be synced.
bool SyncWrittenFiles();
bool HasUnsyncedWrites();

// The fault seam, for tests: no root and no mount needed. The program never
// arms it.
namespace faults {

enum class Operation { kWrite, kSync, kRename };

// The n-th (from 1) operation of that kind from now fails with `error`,
// doing nothing. One armed fault per kind.
void FailNth(Operation operation, long n, int error);

// Power cuts. While recording, the layer keeps every file as it was at its
// last sync (at the start of recording for one not yet synced), and a
// rename or removal until its folder is synced. PowerCut() puts them back:
// every write since the last sync is forgotten, as a cut of the power
// forgets what the disk's cache held. (A renamed file keeps the data it had
// at its rename, as ext4 keeps them for a file renamed over another.)
void RecordForPowerCut();
void PowerCut();
// Counts the writes, truncations, syncs, renames and removals made through
// the layer; at the n-th (from 1), before it is made, the power is cut and
// `then` is called (it ends the process).
long MutatingOperations();
void CutPowerAt(long n, void (*then)());

}  // namespace faults

}  // namespace storage

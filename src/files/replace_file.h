#pragma once
// Replacing a file whole, through the file layer (files/storage.h). The new contents go to a temporary beside the
// file; Commit puts them on disk, renames the temporary over the file and
// puts the folder's entry on disk too, so that after a kill, a full disk or
// a power cut the file holds either its old or its new contents, whole.
// A replacement that is not committed is abandoned: the file stays as it was.
//
// The temporary has no name while it is written where the file system
// allows it (O_TMPFILE); it takes the hidden name ".TAG-PID-N" only just
// before the rename (rename needs a name, and linkat never replaces a file).
// Elsewhere it carries that name from the start. TAG is the writer's (the
// file's own name unless it says otherwise), PID the writing process. A
// process killed while its temporary has a name leaves it behind; the next
// replacement with the same tag in that folder sweeps away those of
// processes that are gone.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/storage.h"

class ReplaceFile {
 public:
  struct Options {
    std::string tag;                      // empty: the target's file name
    mode_t mode = storage::kNewFileMode;  // of a new file, less the umask; a replaced one keeps its own
    bool namedOnly = false;               // as on a file system without O_TMPFILE
    bool removedOnEndingSignal = false;   // see RemoveNamedTemporariesOnSignal
    // False for a work file that its own run checks whole before using it
    // and that nothing reads after a restart: Commit renames without syncs.
    bool synced = true;
  };

  explicit ReplaceFile(std::filesystem::path target) : ReplaceFile(std::move(target), Options{}) {}
  ReplaceFile(std::filesystem::path target, Options options);
  ~ReplaceFile() { Abandon(); }
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  // Sweeps the folder, then creates the temporary. False with errno set; a
  // write-protected target (EACCES) is never replaced, also not by root.
  bool Create();
  int fd() const { return fd_; }
  // Writes all the bytes at the temporary's offset; false with errno set
  // (ENOSPC when the disk took none).
  bool Write(const void* data, std::size_t size);

  // Gives an unnamed temporary its hidden name now, for a caller that must
  // name it (a journal). False with errno set.
  bool GiveName();
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return name_; }  // empty while unnamed

  // Syncs the temporary, renames it over the target and syncs the folder
  // (only renames it, for a file that is not synced).
  // False with errno set; the target is then as it was, unless only the
  // folder's sync failed.
  bool Commit();
  // Removes whatever there is of the temporary; errno is kept.
  void Abandon();

 private:
  bool CreateNamed();
  bool CopyToNamed();
  bool NameFree(std::string& name);
  void Remember(const std::filesystem::path& name);
  void Forget();

  std::filesystem::path target_, folder_;
  Options options_;
  int fd_ = -1;
  std::filesystem::path name_;
  int signalSlot_ = -1;
};

// The folder of a path as a path that can be opened ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& path);

// Removes the temporaries ".TAG-PID-N" of the folder whose process is gone
// (also one that has ended but is not yet reaped).
void SweepTemporaries(const std::filesystem::path& folder, std::string_view tag);

// Puts a file's data (or a folder's entries) on disk. A file system that
// cannot sync a folder counts as done. False with errno set.
bool SyncFile(const std::filesystem::path& path);
bool SyncFolder(const std::filesystem::path& folder);

// True when the file exists and is write-protected: for root, which the
// system lets write anything, when no one may write it.
bool IsWriteProtected(const std::filesystem::path& path);

// For the handler of SIGTERM, SIGHUP and SIGINT of a process that wants its
// named temporaries gone when it is ended (Options::removedOnEndingSignal):
// unlinks them; safe in a signal handler.
void RemoveNamedTemporariesOnSignal();

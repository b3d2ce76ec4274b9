#pragma once
// A CUPS scheduler of the tests' own: started as root on its own
// configuration folder, spool and socket, with one queue whose device is a
// file, so that a test reads each job as the spooler received it. Stopped by
// its pid when the object goes. Where it cannot start, SkipReason says why.

#include <sys/types.h>

#include <filesystem>
#include <string>

class PrivateCups {
 public:
  static constexpr const char* kQueue = "lamelio";

  PrivateCups();
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Empty when the scheduler runs and the queue takes jobs.
  const std::string& SkipReason() const { return skipReason_; }
  // Where the CUPS clients find it (for CUPS_SERVER).
  std::filesystem::path Socket() const { return root_ / "cups.sock"; }
  // Waits until the queue has printed every job, then returns and removes
  // what its device received; empty when nothing came within a generous while.
  std::string TakeJob();
  // Stops the scheduler now (the folder stays until the object goes).
  void Stop();

 private:
  bool Start();
  int Client(const std::string& commandLine) const;  // a CUPS client against this scheduler

  std::filesystem::path root_;
  pid_t pid_ = -1;
  std::string skipReason_;
};

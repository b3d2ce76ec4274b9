#pragma once
// A CUPS scheduler of the tests' own: started as root on its own
// configuration folder, spool and socket, with queues whose devices are
// files: one that keeps each job as the spooler received it, and, where
// cups-filters is installed, two that print text through its texttopdf
// filter on A4 and on Letter paper, as a PDF printer's queue does. Stopped
// by its pid when the object goes. Where it cannot start, SkipReason says why.

#include <sys/types.h>

#include <filesystem>
#include <string>

class PrivateCups {
 public:
  static constexpr const char* kQueue = "lamelio";
  static constexpr const char* kTextQueueA4 = "lamelio-a4";
  static constexpr const char* kTextQueueLetter = "lamelio-letter";

  PrivateCups();
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Empty when the scheduler runs and the queue takes jobs.
  const std::string& SkipReason() const { return skipReason_; }
  // Empty when the texttopdf queues take jobs too.
  const std::string& TextQueuesSkipReason() const { return textQueuesSkipReason_; }
  // Where the CUPS clients find it (for CUPS_SERVER).
  std::filesystem::path Socket() const { return root_ / "cups.sock"; }
  // Waits until the queue has printed every job, then returns and removes
  // what its device received (a PDF for the texttopdf queues); empty when
  // nothing came within a generous while.
  std::string TakeJob(const std::string& queue = kQueue);
  // Where a queue's device writes.
  std::filesystem::path DeviceFile(const std::string& queue) const { return root_ / "out" / queue; }
  // Stops the scheduler now (the folder stays until the object goes).
  void Stop();

 private:
  bool Start();
  void AddTextQueues();
  int Client(const std::string& commandLine) const;  // a CUPS client against this scheduler

  std::filesystem::path root_;
  pid_t pid_ = -1;
  std::string skipReason_;
  std::string textQueuesSkipReason_ = "the scheduler did not start";
};

/*
 * Appends one stamped entry per call to a log with a size limit. The file is opened and closed
 * each time, so no state is kept between calls.
 */
#include "files/storage_log.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "files/plain_write.h"

namespace {

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  return stamp;
}

}  // namespace

void AppendLogEntry(std::string_view text) {
  if (text.size() > kLogLimit) text = text.substr(text.size() - kLogLimit);
  std::string entry = Stamp();
  entry += text;
  if (entry.back() != '\n') entry += '\n';
  struct stat st {};
  // With 1048570 bytes there and an entry of 30, the sum passes 1048576 and the log moves aside;
  // the open below then creates a fresh one.
  if (stat(kProgramLogFile, &st) == 0 && static_cast<std::size_t>(st.st_size) + entry.size() > kLogLimit)
    rename(kProgramLogFile, kOlderProgramLogFile);
  int fd = open(kProgramLogFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // Plain system calls: the log is not storage of the firm's.
  WritePlain(fd, entry);
  close(fd);
}

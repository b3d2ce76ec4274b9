#include "process/shell_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "files/dos_path.h"
#include "files/file_changes.h"
#include "process/process.h"
#include "terminal/fatal.h"
#include "terminal/reporter.h"
#include "text/cp852.h"

namespace fs = std::filesystem;

std::uint16_t LastOsError = 0;

namespace {

// DOS's answer to a directory search that matched nothing.
constexpr std::uint16_t kNoMoreFiles = 18;

// Where the interpreter's output goes: the log when it can be appended to,
// otherwise nowhere (a read-only working directory, or a folder or device
// under the log's name, must not stop commands).
fs::path OutputLog() {
  std::error_code ec;
  fs::file_status status = fs::status(kShellLogFile, ec);
  if (!fs::exists(status)) return access(".", W_OK) == 0 ? fs::path(kShellLogFile) : fs::path();
  if (!fs::is_regular_file(status) || access(kShellLogFile, W_OK) != 0) return {};
  return kShellLogFile;
}

}  // namespace

fs::path ShellInterpreter() {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec != nullptr && *comspec != '\0') return comspec;
  return ProgramFolder() / "lamelio-cmd";
}

void RunShellCommand(const ShortString& commandLine) {
  fs::path log = OutputLog();
  std::error_code ec;
  bool logExisted = !log.empty() && fs::exists(log, ec);
  ProcessResult result = RunProcess({ShellInterpreter().string(), "/C", commandLine.str()}, {}, log);
  NoteFilesMayHaveChanged();  // the command's whole work, log included, is over only now
  // A run that had nothing to say leaves no empty log behind.
  if (!log.empty() && !logExisted && fs::file_size(log, ec) == 0 && !ec) fs::remove(log, ec);

  LastOsError = static_cast<std::uint16_t>(result.startError);
  if (LastOsError != 0) Report(" Chyba "_cp + ShortString::FromBytes(std::to_string(LastOsError)) + " "_cp, message_mode::kWaitKey);
}

bool FileExists(const ShortString& name, std::int16_t mode) {
  auto path = ResolveDosName(name);
  struct stat st {};
  if (!path || path->empty() || stat(path->c_str(), &st) != 0) {
    std::error_code ec;
    fs::path folder = path ? path->parent_path() : fs::path();
    bool folderMissing = !path || (!folder.empty() && !fs::is_directory(folder, ec));
    LastOsError = folderMissing ? static_cast<std::uint16_t>(dos_error::kPathNotFound) : kNoMoreFiles;
    return false;
  }
  std::string fileName = path->filename().string();
  if (!S_ISREG(st.st_mode) || fileName.empty() || fileName.front() == '.') {
    LastOsError = kNoMoreFiles;
    return false;
  }
  LastOsError = 0;
  return mode != 1 || st.st_size != 0;
}

void ResetShellCommandState() { LastOsError = 0; }

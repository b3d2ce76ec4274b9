#include "process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_changes.h"
#include "files/plain_write.h"
#include "terminal/console.h"
#include "terminal/fatal.h"

extern char** environ;

namespace {

// A child may change any file while it runs: copies of files held in memory
// are checked again after it, and before it for anything started earlier.
struct ChildMayChangeFiles {
  ChildMayChangeFiles() { NoteFilesMayHaveChanged(); }
  ~ChildMayChangeFiles() { NoteFilesMayHaveChanged(); }
  ChildMayChangeFiles(const ChildMayChangeFiles&) = delete;
  ChildMayChangeFiles& operator=(const ChildMayChangeFiles&) = delete;
};

// The exit code a wait that failed gives (the child's own status is lost,
// so it counts as a failure): an ignored SIGCHLD lets the system reap it.
constexpr int kNoExitStatus = -1;
// How many idle limits a child that has read all its input may go on.
constexpr int kAfterInputFactor = 10;

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Names the child to the terminal (the headless log); false, with the
// start error set, when there is no program to start. A SIGCHLD ignored by
// whoever started the program would let the system reap the child before its
// exit code is read, so it is put back to its default first.
bool NoteChildStart(const std::vector<std::string>& argv, ProcessResult& result) {
  struct sigaction current {};
  if (sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) signal(SIGCHLD, SIG_DFL);
  if (argv.empty() || argv[0].empty()) {
    result.startError = dos_error::kFileNotFound;
    return false;
  }
  std::string commandLine;
  for (const auto& a : argv) commandLine += (commandLine.empty() ? "" : " ") + a;
  ActiveTerminal().noteChildProcess(commandLine);
  return true;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view input,
                         const std::filesystem::path& outputLog) {
  ChildMayChangeFiles aroundTheChild;
  ProcessResult result;
  if (!NoteChildStart(argv, result)) return result;

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.startError = DosErrorFromErrno(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  std::string log = outputLog.empty() ? std::string("/dev/null") : outputLog.string();
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[0]);
  if (err != 0) {
    close(pipeFds[1]);
    result.startError = DosErrorFromErrno(err);
    return result;
  }
  // A child that does not read all its input must not stop the program.
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  WritePlain(pipeFds[1], input);  // a reader that stops early just ends the write
  close(pipeFds[1]);
  sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  pid_t waited = 0;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  result.exitCode = waited < 0 ? kNoExitStatus : ExitCodeOf(status);
  return result;
}

ProcessResult RunProcessOnFiles(const std::vector<std::string>& argv, int inputFd, int outputFd,
                                std::chrono::milliseconds idleLimit, const std::vector<std::string>& extraEnvironment) {
  ChildMayChangeFiles aroundTheChild;
  ProcessResult result;
  if (!NoteChildStart(argv, result)) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
  posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
  // Its own process group, so that a hanging command goes with its children.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment(extraEnvironment);
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> env;
  for (auto& e : environment) env.push_back(e.data());
  env.push_back(nullptr);

  pid_t pid = 0;
  int err = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (err != 0) {
    result.startError = DosErrorFromErrno(err);
    return result;
  }
  // Progress is the child's read position in its input, which it shares with
  // inputFd. A child that has read all of it may still be delivering the job
  // (a slow spooler, a renderer): it gets a longer while before it counts as hung.
  using Clock = std::chrono::steady_clock;
  off_t position = lseek(inputFd, 0, SEEK_CUR);
  struct stat input {};
  const off_t inputSize = fstat(inputFd, &input) == 0 ? input.st_size : -1;
  Clock::time_point lastProgress = Clock::now();
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.exitCode = kNoExitStatus;
      return result;
    }
    off_t now = lseek(inputFd, 0, SEEK_CUR);
    const auto limit = inputSize >= 0 && now >= inputSize ? idleLimit * kAfterInputFactor : idleLimit;
    if (now != position) {
      position = now;
      lastProgress = Clock::now();
    } else if (Clock::now() - lastProgress > limit) {
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
      result.timedOut = true;
      break;
    }
    usleep(2000);
  }
  result.exitCode = ExitCodeOf(status);
  return result;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

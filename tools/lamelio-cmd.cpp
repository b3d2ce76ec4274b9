// lamelio-cmd: the command interpreter that Lamelio hands its file work to.
//
//   lamelio-cmd /C "COMMAND LINE"
//
// It knows the commands the program issues: type, del, copy (also with +)
// and md, each optionally followed by ">nul". Names are DOS-style and go
// through the same resolution as the program's own files. Nothing on the
// line is ever run: a name is a name. A failing command says so in one line
// on standard error and exits with 1; control bytes in it (a name with a
// line end) are written as \xNN, so each message stays one line.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lamelio-cmd.h"
#include "lamelio-cmd-archive.h"
#include "files/device_map.h"
#include "files/dos_path.h"
#include "files/replace_file.h"
#include "files/storage.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Separates the lines of one failure (a missing drive and the device map's
// problems). No name can hold it: the command line comes in argv.
constexpr char kNextLine = '\0';

// The text with its control bytes written as \xNN.
std::string Printable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

int Fail(std::string_view message) {
  std::string text;
  for (;;) {
    std::size_t end = message.find(kNextLine);
    text += "lamelio-cmd: " + Printable(message.substr(0, end)) + "\n";
    if (end == std::string_view::npos) break;
    message.remove_prefix(end + 1);
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kFailed;
}

int FailErrno(const std::string& what, const std::string& name, int err) {
  return Fail(what + " " + name + ": " + std::strerror(err));
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

struct CommandLine {
  std::vector<std::string> words;  // the command and its names; "+" is a word of its own
  bool toNul = false;              // standard output discarded
};

// Splits the line into words and its redirection. Only output to nul is
// understood; pipes and other redirections are refused rather than guessed.
std::optional<CommandLine> Parse(std::string_view line, std::string& error) {
  if (line.find_first_of("<|") != std::string_view::npos) {
    error = "pipes and input redirection are not supported";
    return std::nullopt;
  }
  CommandLine parsed;
  std::size_t arrow = line.find('>');
  if (arrow != std::string_view::npos) {
    std::string_view target = line.substr(arrow + 1);
    if (!target.empty() && target.front() == '>') target.remove_prefix(1);
    if (Upper(Trim(target)) != "NUL") {
      error = "output can be sent only to nul";
      return std::nullopt;
    }
    parsed.toNul = true;
    line = line.substr(0, arrow);
  }
  std::string word;
  auto flush = [&] {
    if (!word.empty()) parsed.words.push_back(word);
    word.clear();
  };
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      flush();
    } else if (c == '+') {
      flush();
      parsed.words.emplace_back("+");
    } else {
      word += c;
    }
  }
  flush();
  return parsed;
}

bool IsNul(const std::string& name) { return DosDeviceNamed(name) == DosDevice::kNul; }

// The path of a DOS name; wildcards, switches, device names and unmapped
// drives are errors. (The commands that give nul a meaning look for it first.)
std::optional<fs::path> Resolve(const std::string& name, std::string& error) {
  if (DosDeviceNamed(name) != DosDevice::kNone) {
    error = "a device, not a file: " + name;
    return std::nullopt;
  }
  if (name.find_first_of("*?") != std::string::npos) {
    error = "wildcards are not supported: " + name;
    return std::nullopt;
  }
  if (name.front() == '/') {
    error = "switches are not supported: " + name;
    return std::nullopt;
  }
  auto path = ResolveDosName(name);
  if (!path && NameLeavesItsFolder(name)) {
    error = "name outside the working folder or its drive's folder: " + name;
  } else if (!path) {
    error = "no such drive: " + name;
    for (const auto& problem : DeviceMapProblems()) error += kNextLine + problem;
  }
  return path;
}

// Opens a file to read; folders are refused.
int OpenSource(const fs::path& path, int& err) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  err = errno;
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    fd = -1;
    err = EISDIR;
  }
  return fd;
}

// Copies everything from `from` to `to` (to < 0: read through only).
bool Pump(int from, int to, int& err) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t n = read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      return false;
    }
    if (n == 0) return true;
    if (to >= 0 && !storage::WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) {
      err = errno;
      return false;
    }
  }
}

int Type(const std::vector<std::string>& args, bool toNul) {
  if (args.size() != 1) return Fail("type wants one file name");
  if (IsNul(args[0])) return 0;  // nul reads as empty
  std::string error;
  auto path = Resolve(args[0], error);
  if (!path) return Fail(error);
  int err = 0;
  int fd = OpenSource(*path, err);
  if (fd < 0) return FailErrno("type", args[0], err);
  bool ok = Pump(fd, toNul ? -1 : STDOUT_FILENO, err);
  close(fd);
  return ok ? 0 : FailErrno("type", args[0], err);
}

int Del(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail("del wants one file name");
  std::string error;
  auto path = Resolve(args[0], error);
  if (!path) return Fail(error);
  struct stat st {};
  if (lstat(path->c_str(), &st) != 0) return FailErrno("del", args[0], errno);
  if (S_ISDIR(st.st_mode)) return Fail("del " + args[0] + ": is a folder; del removes files only");
  if (!storage::Remove(*path)) return FailErrno("del", args[0], errno);
  return 0;
}

int MakeFolder(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail("md wants one folder name");
  std::string error;
  auto path = Resolve(args[0], error);
  if (!path) return Fail(error);
  if (mkdir(path->c_str(), 0777) == 0) return 0;
  int err = errno;
  std::error_code ec;
  if (err == EEXIST && fs::is_directory(*path, ec)) return 0;
  return FailErrno("md", args[0], err);
}

// The file that `copy` replaces: a folder target takes the first source's
// name, and a link is followed so that the link itself stays. Nothing for
// nul: the first source nul, into a folder, names the device too.
std::optional<fs::path> CopyTarget(const std::string& targetName, const std::optional<fs::path>& firstSource) {
  if (IsNul(targetName)) return std::nullopt;
  fs::path target = *ResolveDosName(targetName);
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    if (!firstSource) return std::nullopt;
    target = *ResolveDosName(targetName + "\\" + firstSource->filename().string());
  }
  if (fs::is_symlink(target, ec)) {
    fs::path real = fs::canonical(target, ec);
    if (!ec) target = real;
  }
  return target;
}

// ---- the copy's temporary ----
//
// A copy is written to a temporary beside its target (ReplaceFile, tagged
// "lamelio-cmd") and renamed over the target when complete. A named
// temporary is removed by SIGTERM, SIGHUP and SIGINT before the interpreter
// ends; one that SIGKILL leaves is swept by the next copy into that folder.

extern "C" void RemoveTemporaryAndEnd(int signal) {
  RemoveNamedTemporariesOnSignal();
  // Ends the way the signal ends a program, once the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void RemoveTemporaryOnEndingSignals() {
  for (int s : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction previous {};
    sigaction(s, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // a signal ignored by whoever started us stays so
    struct sigaction handler {};
    handler.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&handler.sa_mask);
    for (int other : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&handler.sa_mask, other);
    sigaction(s, &handler, nullptr);
  }
}

// Set (to anything) to use only named temporaries, as on a file system
// without O_TMPFILE; the interpreter's tests use it.
constexpr const char* kNamedTemporaryOnly = "LAMELIO_CMD_NAMED_TEMPORARY";

ReplaceFile::Options CopyTemporary() {
  ReplaceFile::Options options;
  options.tag = "lamelio-cmd";
  options.namedOnly = std::getenv(kNamedTemporaryOnly) != nullptr;
  options.removedOnEndingSignal = true;
  return options;
}

// copy A [+ B ...] TARGET: the target becomes the sources one after another.
// It is written as a temporary beside it and renamed over it at the end, so
// an interrupted copy leaves the old target as it was.
int Copy(const std::vector<std::string>& args) {
  std::vector<std::string> sourceNames;
  std::size_t i = 0;
  if (args.empty() || args[0] == "+") return Fail("copy wants a source and a target");
  sourceNames.push_back(args[i++]);
  while (i + 1 < args.size() && args[i] == "+") {
    if (args[i + 1] == "+") return Fail("copy: a name is missing between two +");
    sourceNames.push_back(args[i + 1]);
    i += 2;
  }
  if (i + 1 != args.size() || args[i] == "+") return Fail("copy wants: copy SOURCE [+ SOURCE ...] TARGET");
  const std::string& targetName = args[i];

  // A nul source adds nothing; a nul target takes the sources and keeps nothing.
  std::vector<std::optional<fs::path>> sources;
  std::string error;
  for (const auto& name : sourceNames) {
    if (IsNul(name)) {
      sources.emplace_back();
      continue;
    }
    auto path = Resolve(name, error);
    if (!path) return Fail(error);
    sources.emplace_back(*path);
  }
  if (!IsNul(targetName) && !Resolve(targetName, error)) return Fail(error);
  const std::optional<fs::path> target = CopyTarget(targetName, sources.front());

  std::optional<ReplaceFile> temporary;
  if (target) {
    temporary.emplace(*target, CopyTemporary());
    if (!temporary->Create()) return FailErrno("copy", targetName, errno);
  }
  auto abandon = [&](const std::string& name, int err) {
    if (temporary) temporary->Abandon();
    return FailErrno("copy", name, err);
  };

  for (std::size_t s = 0; s < sources.size(); ++s) {
    if (!sources[s]) continue;
    int err = 0;
    int in = OpenSource(*sources[s], err);
    if (in < 0) return abandon(sourceNames[s], err);
    bool ok = Pump(in, temporary ? temporary->fd() : -1, err);
    close(in);
    if (!ok) return abandon(sourceNames[s], err);
  }
  if (!temporary) return 0;
  if (!temporary->Commit()) return abandon(targetName, errno);  // with the target's mode
  return 0;
}

#ifdef LAMELIO_CMD_ARCHIVES_APART
// The archive commands live in lamelio-cmd-zip beside this program: libzip
// takes longer to load than most commands take to run. The same command
// line goes there, in this process.
char** commandArgv = nullptr;

int HandToArchiver() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || commandArgv == nullptr) return Fail("the archiver cannot be found: " + ec.message());
  const std::string archiver = (self.parent_path() / "lamelio-cmd-zip").string();
  execv(archiver.c_str(), commandArgv);
  return Fail(archiver + ": " + std::strerror(errno));
}
#endif

int Run(std::string_view line) {
  std::string error;
  auto parsed = Parse(line, error);
  if (!parsed) return Fail(error);
  if (parsed->words.empty()) return 0;
  std::string command = Upper(parsed->words.front());
  std::vector<std::string> args(parsed->words.begin() + 1, parsed->words.end());
  if (command == "TYPE") return Type(args, parsed->toNul);
  if (command == "DEL" || command == "ERASE") return Del(args);
  if (command == "COPY") return Copy(args);
  if (command == "MD" || command == "MKDIR") return MakeFolder(args);
#ifdef LAMELIO_CMD_ARCHIVES_APART
  if (command == "PKZIP" || command == "ZIP2EXE" || IsArchiveExeCommand(command)) return HandToArchiver();
#else
  if (command == "PKZIP") return PackFiles(args);
  if (command == "ZIP2EXE") return MakeArchiveExe(args);
  if (IsArchiveExeCommand(command)) return UnpackArchiveExe(parsed->words.front(), args);
#endif
  return Fail("bad command or file name: " + parsed->words.front());
}

}  // namespace

// For the archive commands (lamelio-cmd-archive.cpp).
int CmdFail(const std::string& message) { return Fail(message); }
std::optional<fs::path> CmdResolve(const std::string& name, std::string& error) { return Resolve(name, error); }
int CmdCopy(const std::vector<std::string>& args) { return Copy(args); }

int RunCommandLine(std::string_view line) { return Run(line); }

int RunInterpreter(int argc, char** argv) {
  if (argc < 2 || Upper(argv[1]) != "/C") {
    std::fputs("usage: lamelio-cmd /C \"COMMAND LINE\"\n", stderr);
    return kUsage;
  }
#ifdef LAMELIO_CMD_ARCHIVES_APART
  commandArgv = argv;
#endif
  RemoveTemporaryOnEndingSignals();
  std::string line;
  for (int i = 2; i < argc; ++i) line += (i > 2 ? " " : "") + std::string(argv[i]);
  return Run(line);
}

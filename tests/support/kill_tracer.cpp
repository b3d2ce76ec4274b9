/*
 * Runs a command under ptrace with a seccomp filter that stops it at system calls which change
 * files, notes those that touch a given folder, and can kill the processes just before the n-th
 * such call takes effect. The child holds itself with SIGSTOP until the parent has set the trace
 * options, and only then installs the filter and executes the command. At each stop the registers
 * give a call name and a path, which join the list of points. KillPoints picks from such a list
 * the positions to kill at, counted from 1 like killAt.
 */
#include "support/kill_tracer.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace kill_tracer {

namespace fs = std::filesystem;

#if defined(__x86_64__)

namespace {

struct Call {
  long nr;
  const char* name;
  int pathArg;  // the argument that names the file (-1: none); fdArg names it otherwise
  // Beside a path argument this is the directory descriptor a relative path starts from; -1 then
  // means the working directory.
  int fdArg;
};

// A rename goes under its old name, a link under its new one, and the two copying calls under the
// file they write to. A row without a path argument must have an fdArg, since FileOf uses it
// unchecked.
const Call kCalls[] = {
    {SYS_write, "write", -1, 0},
    {SYS_pwrite64, "write", -1, 0},
    {SYS_writev, "write", -1, 0},
    {SYS_pwritev, "write", -1, 0},
    {SYS_ftruncate, "truncate", -1, 0},
    {SYS_truncate, "truncate", 0, -1},
    {SYS_fsync, "sync", -1, 0},
    {SYS_fdatasync, "sync", -1, 0},
    {SYS_fallocate, "write", -1, 0},
    {SYS_rename, "rename", 0, -1},
    {SYS_renameat, "rename", 1, 0},
    {SYS_renameat2, "rename", 1, 0},
    {SYS_unlink, "unlink", 0, -1},
    {SYS_unlinkat, "unlink", 1, 0},
    {SYS_rmdir, "unlink", 0, -1},
    {SYS_open, "open", 0, -1},
    {SYS_openat, "open", 1, 0},
    {SYS_creat, "open", 0, -1},
    {SYS_mkdir, "mkdir", 0, -1},
    {SYS_mkdirat, "mkdir", 1, 0},
    {SYS_link, "link", 1, -1},
    {SYS_linkat, "link", 3, 2},
    {SYS_copy_file_range, "write", -1, 2},
    {SYS_sendfile, "write", -1, 0},
};

const Call* Find(long nr) {
  for (const Call& c : kCalls)
    if (c.nr == nr) return &c;
  return nullptr;
}

// Stops at the calls above (on this architecture), lets everything else run.
bool InstallFilter() {
  std::vector<sock_filter> code;
  code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  // Call numbers mean other calls on another architecture, so a mismatch falls into the ALLOW
  // below and a match skips it.
  code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  const auto n = static_cast<unsigned char>(std::size(kCalls));
  // Jumps count from the next instruction, so n - i lands on the final TRACE from every test: with
  // 24 rows the first jumps 24 and the last 1, just over the ALLOW. The offsets are 8 bits wide,
  // which bounds the table's length.
  for (unsigned char i = 0; i < n; ++i)
    code.push_back(
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(kCalls[i].nr), static_cast<unsigned char>(n - i), 0));
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  // Without no_new_privs an unprivileged process may not install a filter. The filter survives
  // fork and exec, so it also covers what the command starts.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

unsigned long long Arg(const user_regs_struct& r, int i) {
  // The kernel takes the fourth argument in r10, not rcx as in a function call, because the
  // syscall instruction overwrites rcx.
  const unsigned long long args[] = {r.rdi, r.rsi, r.rdx, r.r10, r.r8, r.r9};
  return args[i];
}

std::string ReadString(pid_t pid, unsigned long long address) {
  std::string out;
  int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return out;
  char buffer[256];
  for (off_t at = static_cast<off_t>(address); out.size() < 4096; at += sizeof buffer) {
    ssize_t n = pread(mem, buffer, sizeof buffer, at);
    if (n <= 0) break;
    const char* end = std::find(buffer, buffer + n, '\0');
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    if (end != buffer + n) break;
  }
  close(mem);
  return out;
}

std::string Link(const std::string& path) {
  std::error_code ec;
  fs::path target = fs::read_symlink(path, ec);
  return ec ? std::string() : target.string();
}

// The absolute path of the file a stopped call names, or empty.
std::string FileOf(pid_t pid, const Call& call, const user_regs_struct& regs) {
  const std::string proc = "/proc/" + std::to_string(pid);
  if (call.pathArg < 0) {
    return Link(proc + "/fd/" + std::to_string(static_cast<int>(Arg(regs, call.fdArg))));
  }
  std::string path = ReadString(pid, Arg(regs, call.pathArg));
  if (path.empty() || path.front() == '/') return path;
  // The cast keeps the low 32 bits, so a negative AT_FDCWD is recognised however the upper half of
  // the register was filled.
  int dirfd = call.fdArg < 0 ? AT_FDCWD : static_cast<int>(Arg(regs, call.fdArg));
  std::string base = dirfd == AT_FDCWD ? Link(proc + "/cwd") : Link(proc + "/fd/" + std::to_string(dirfd));
  return base + "/" + path;
}

bool WritesSomething(const Call& call, const user_regs_struct& regs) {
  if (std::string(call.name) != "open") return true;
  if (call.nr == SYS_creat) return true;
  unsigned long long flags = Arg(regs, call.nr == SYS_openat ? 2 : 1);
  // O_RDONLY is 0 and cannot be tested for, so an open counts when it has a bit that writes,
  // creates or truncates.
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

}  // namespace

TracedRun Run(const std::vector<std::string>& argv, const fs::path& folder, long killAt) {
  TracedRun run;
  // The links under /proc give resolved paths, so the folder is resolved too. The closing slash
  // keeps /tmp/a from matching /tmp/ab/x.
  const std::string inside = fs::weakly_canonical(folder).string() + "/";
  pid_t child = fork();
  if (child == 0) {
    // A group of its own lets the kill below reach the command's children without hitting the test
    // program.
    setpgid(0, 0);
    // LeakSanitizer would trace the process itself at its end.
    setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) dup2(quiet, 1), dup2(quiet, 2);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(120);
    // The parent must set PTRACE_O_TRACESECCOMP before the filter exists; without that option the
    // filtered calls would fail with ENOSYS.
    raise(SIGSTOP);
    if (!InstallFilter()) _exit(121);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(122);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    run.why = "cannot start a traced child";
    return run;
  }
  setpgid(child, child);
  long options = PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE |
                 PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  if (ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(options)) != 0) {
    run.why = "ptrace is not permitted here";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return run;
  }
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  std::set<pid_t> alive = {child};
  while (!alive.empty()) {
    // This reaps any child of the calling program, so it should have no others running meanwhile.
    pid_t pid = waitpid(-1, &status, __WALL);
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      alive.erase(pid);
      if (pid == child) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (run.exitCode == 121) run.why = "seccomp filters are not permitted here";
      }
      continue;
    }
    if (!WIFSTOPPED(status)) continue;
    // A new process may report its first stop before its parent's fork event arrives, so it is
    // added whenever it is seen.
    alive.insert(pid);
    int signal = WSTOPSIG(status), event = status >> 16;
    int pass = 0;
    if (signal == SIGTRAP && event == PTRACE_EVENT_SECCOMP) {
      user_regs_struct regs{};
      ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
      const Call* call = Find(static_cast<long>(regs.orig_rax));
      if (call && WritesSomething(*call, regs)) {
        std::string file = FileOf(pid, *call, regs);
        if (file.rfind(inside, 0) == 0) {
          run.points.push_back({call->name, file.substr(inside.size())});
          // The stop comes before the call runs, so the last point of a killed run is a call that
          // had no effect.
          if (static_cast<long>(run.points.size()) == killAt && !run.killed) {
            run.killed = true;
            kill(-child, SIGKILL);
            // Reaches processes that have moved to another group.
            for (pid_t p : alive) kill(p, SIGKILL);
            continue;
          }
        }
      }
    } else if (signal == SIGTRAP && event != 0) {
      // fork, vfork, clone, exec: a new process is traced from its first stop.
    } else if (signal == SIGSTOP && event == 0) {
      // A new process's first stop.
    } else {
      // A real signal is handed on, or the command would never receive it; ptrace's own stops
      // resume with 0.
      pass = signal;
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
  }
  run.traced = run.why.empty();
  return run;
}

#else

TracedRun Run(const std::vector<std::string>&, const fs::path&, long) {
  TracedRun run;
  run.why = "the tracer knows the system calls of x86-64 only";
  return run;
}

#endif

namespace {

// A file's name without what differs from run to run: the inode of an
// unnamed temporary, the random or numbered suffix of a named one.
std::string Kind(const std::string& file) {
  // For example, "x-123.tmp" becomes "x-*.tmp", and "a.zip.Q1w2" becomes "a.zip.*". Digits not
  // after a dash stay, so "m261224.txt" is unchanged.
  std::string kind;
  for (std::size_t i = 0; i < file.size(); ++i) {
    char c = file[i];
    if (c == '#') return kind + "(unnamed)";
    if (std::isdigit(static_cast<unsigned char>(c)) && !kind.empty() && (kind.back() == '-' || kind.back() == '*')) {
      if (kind.back() == '-') kind += '*';
      continue;
    }
    kind += c;
  }
  for (const char* random : {".lamelio-cmd-", ".zip."}) {
    std::size_t at = kind.find(random);
    if (at != std::string::npos) kind = kind.substr(0, at + std::strlen(random)) + "*";
  }
  return kind;
}

}  // namespace

std::vector<long> KillPoints(const std::vector<WritePoint>& points, std::size_t limit) {
  std::map<std::string, std::pair<long, long>> firstAndLast;
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::string key = points[i].call + " " + Kind(points[i].file);
    auto [it, added] = firstAndLast.try_emplace(key, static_cast<long>(i + 1), static_cast<long>(i + 1));
    if (!added) it->second.second = static_cast<long>(i + 1);
  }
  // Every call on every file once; the last ones too while there is room.
  std::set<long> firsts, lasts;
  // The map is ordered by key text; the sets put the positions back in the order of the run.
  for (auto& [key, range] : firstAndLast) firsts.insert(range.first), lasts.insert(range.second);
  std::vector<long> all(firsts.begin(), firsts.end());
  if (all.size() > limit) {
    std::vector<long> spread;
    // Even steps that keep both ends: 10 positions with a limit of 4 give indexes 0, 3, 6 and 9.
    // The limit must be at least 2 here.
    for (std::size_t i = 0; i < limit; ++i) spread.push_back(all[i * (all.size() - 1) / (limit - 1)]);
    return spread;
  }
  std::vector<long> extra;
  for (long at : lasts)
    if (!firsts.count(at)) extra.push_back(at);
  const std::size_t room = std::min(extra.size(), limit - all.size());
  // With 5 extras and room for 2 this takes indexes 0 and 2; with no room the loop does not run,
  // so nothing is divided by zero.
  for (std::size_t j = 0; j < room; ++j) all.push_back(extra[j * extra.size() / room]);
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace kill_tracer

// The VGA palette on a real pseudo-terminal: the terminal probe (the real
// ncurses backend) runs on a pty under a terminal type, and the bytes it
// writes must set the 16 VGA colours at the start and after a resume, and
// give the terminal its own colours back at the end, on a suspend and on
// SIGHUP; a terminal whose colours cannot be set gets neither.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace {

// The VGA colours in ANSI order (red and blue the other way round from the PC's numbers).
constexpr std::array<const char*, 16> kVgaInAnsiOrder = {"000000", "AA0000", "00AA00", "AA5500", "0000AA", "AA00AA",
                                                         "00AAAA", "AAAAAA", "555555", "FF5555", "55FF55", "FFFF55",
                                                         "5555FF", "FF55FF", "55FFFF", "FFFFFF"};

std::string XtermPalette() {
  std::string set;
  for (int i = 0; i < 16; ++i) {
    std::string rgb = kVgaInAnsiOrder[static_cast<std::size_t>(i)];
    set += "\x1b]4;" + std::to_string(i) + ";rgb:" + rgb.substr(0, 2) + "/" + rgb.substr(2, 2) + "/" +
           rgb.substr(4, 2) + "\x1b\\";
  }
  return set;
}

// The Linux console's own: ESC ] P, the colour in one hex digit, rrggbb.
std::string LinuxPalette() {
  std::string set;
  for (int i = 0; i < 16; ++i) {
    std::string rgb = kVgaInAnsiOrder[static_cast<std::size_t>(i)];
    for (char& c : rgb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    set += "\x1b]P" + std::string(1, "0123456789abcdef"[i]) + rgb;
  }
  return set;
}

struct PaletteCase {
  const char* term;
  std::string set, reset;
};

const PaletteCase kCases[] = {
    {"xterm-256color", XtermPalette(), "\x1b]104\x07"},  // terminfo's initc and oc
    {"xterm", XtermPalette(), "\x1b]104\x07"},           // xterm's kind, though its entry does not say it
    {"linux", LinuxPalette(), "\x1b]R"},
};

// The probe on a pty of 80 x 25 with TERM set; everything it writes is kept.
class ProbeOnPty {
 public:
  explicit ProbeOnPty(const char* term) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", term, 1);
      execl(LAMELIO_TERMINAL_PROBE, LAMELIO_TERMINAL_PROBE, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~ProbeOnPty() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool Started() const { return pid_ > 0; }

  // Reads until text stands in the output at or after from; its place, or npos
  // when the probe ended or wrote nothing more for a generous while.
  std::size_t WaitFor(std::string_view text, std::size_t from = 0) {
    for (;;) {
      if (std::size_t at = output_.find(text, from); at != std::string::npos) return at;
      if (!ReadMore()) return std::string::npos;
    }
  }
  void Type(std::string_view keys) { [[maybe_unused]] ssize_t n = write(master_, keys.data(), keys.size()); }
  void Signal(int signal) { kill(pid_, signal); }
  // Reads to the end and returns the exit code (128 + the signal for a kill).
  int Ended() {
    while (ReadMore()) {}
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& output() const { return output_; }

 private:
  bool ReadMore() {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) return false;  // a loaded machine, never a measure of speed
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;  // EIO: the probe's side is closed
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  std::string output_;
};

void PrintTo(const PaletteCase& c, std::ostream* out) { *out << c.term; }

class Palette : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(Palette, IsSetAtTheStartAndGivenBackAtTheEnd) {
  const PaletteCase& c = GetParam();
  ProbeOnPty probe(c.term);
  ASSERT_TRUE(probe.Started());
  const std::size_t set = probe.WaitFor(c.set);
  ASSERT_NE(set, std::string::npos) << probe.output();
  probe.Type("x");
  EXPECT_EQ(probe.Ended(), 0);
  const std::size_t reset = probe.output().find(c.reset, set);
  ASSERT_NE(reset, std::string::npos) << probe.output();
  EXPECT_EQ(probe.output().find(c.set, reset), std::string::npos) << "nothing set after the end";
  EXPECT_EQ(probe.output().find(c.reset), reset) << "given back once, at the end";
}

// A suspend gives the colours back and a resume sets them again (the probe's
// process group has no shell of its own, so the kernel may not stop it: the
// way through the handlers is the same). A hangup gives them back.
TEST_P(Palette, SuspendGivesItBackResumeSetsItAgainAndAHangupGivesItBack) {
  const PaletteCase& c = GetParam();
  ProbeOnPty probe(c.term);
  ASSERT_TRUE(probe.Started());
  std::size_t at = probe.WaitFor(c.set);
  ASSERT_NE(at, std::string::npos) << probe.output();
  probe.Signal(SIGTSTP);
  at = probe.WaitFor(c.reset, at);
  ASSERT_NE(at, std::string::npos) << "suspend:\n" << probe.output();
  probe.Signal(SIGCONT);
  at = probe.WaitFor(c.set, at);
  ASSERT_NE(at, std::string::npos) << "resume:\n" << probe.output();
  probe.Signal(SIGHUP);
  EXPECT_EQ(probe.Ended(), 128 + SIGHUP);
  EXPECT_NE(probe.output().find(c.reset, at), std::string::npos) << "hangup:\n" << probe.output();
}

INSTANTIATE_TEST_SUITE_P(Terminals, Palette, ::testing::ValuesIn(kCases), [](const auto& terminal) {
  std::string name = terminal.param.term;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
});

// tmux's own terminal type (and any whose colours cannot be set): no palette
// is sent, nothing is given back, the terminal's colours stay its own.
TEST(PaletteElsewhere, ATerminalThatCannotTakeItIsLeftAsItIs) {
  ProbeOnPty probe("screen");
  ASSERT_TRUE(probe.Started());
  ASSERT_NE(probe.WaitFor("\x1b[?1049h"), std::string::npos) << probe.output();
  probe.Type("x");
  EXPECT_EQ(probe.Ended(), 0);
  for (const char* sequence : {"\x1b]4;", "\x1b]104", "\x1b]P", "\x1b]R"})
    EXPECT_EQ(probe.output().find(sequence), std::string::npos) << probe.output();
}

}  // namespace

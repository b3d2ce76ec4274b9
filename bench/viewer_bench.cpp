// Opening a long output in the viewer: an installation plan of 483,322 lines
// (37.7 MB, the plan over 65,535 orders) opened and its first page shown,
// beside `wc -l` reading the same file in the same run. The counters give the
// whole process's peak memory (max_rss_MB) and, for wc, its time and peak.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_terminal.h"
#include "reports/viewer.h"
#include "terminal/console.h"
#include "terminal/terminal.h"
#include "text/cp852.h"

namespace {

constexpr int kLines = 483322;
constexpr int kPageLines = 60;

// The plan's shape: 60-line pages, each begun by a header and ended by a
// form feed, lines of 76 characters with Slovak letters.
// The benchmark's folder, removed when the run ends.
struct BenchFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("viewer_bench." + std::to_string(getpid()));
  BenchFolder() { std::filesystem::create_directories(path); }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::filesystem::path MakePlan() {
  static const BenchFolder folder;
  const std::filesystem::path& dir = folder.path;
  std::filesystem::path file = dir / "zostava.txt";
  if (std::filesystem::exists(file)) return file;
  std::ofstream out(file, std::ios::binary);
  const std::string body =
      cp852::FromUtf8("Zákazník Jozef Sýkora     Ulica Vysokoškolákov 59   mesto Žilina  doplatok ");
  for (int i = 1; i <= kLines; ++i) {
    std::string line;
    if (i % kPageLines == 1)
      line = cp852::FromUtf8("Plán montáží. Zo dňa Utorok  14/3/1995           strana:") +
             std::to_string(i / kPageLines + 1);
    else if (i % kPageLines == 0) line = "\f";
    else line = body + (i % 7 < 4 ? "  " : " ") + std::to_string(i % 10);
    out << line << "\r\n";
  }
  return file;
}

double MaxRssMB(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ViewerOpensLongPlan(benchmark::State& state) {
  const std::filesystem::path file = MakePlan();
  std::filesystem::current_path(file.parent_path());
  BenchTerminal terminal;  // the first page drawn, Esc leaves it
  InstallTerminal(&terminal);
  for (auto _ : state) ViewFile(ShortString::FromBytes("zostava.txt"), 0, 15, 1, ShortString::FromBytes("LPT1"));
  InstallTerminal(nullptr);
  state.counters["lines"] = kLines;
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  state.counters["max_rss_MB"] = MaxRssMB(RUSAGE_SELF);
}
BENCHMARK(BM_ViewerOpensLongPlan)->Unit(benchmark::kMillisecond);

// wc -l on the same file, for comparison: its time and its own peak memory.
void BM_WcLinesOfTheSamePlan(benchmark::State& state) {
  const std::filesystem::path file = MakePlan();
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      execlp("wc", "wc", "-l", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  state.counters["max_rss_MB"] = MaxRssMB(RUSAGE_CHILDREN);
}
BENCHMARK(BM_WcLinesOfTheSamePlan)->Unit(benchmark::kMillisecond);

}  // namespace

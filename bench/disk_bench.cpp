// The disk operations over a large installation: 20,000 orders of 350
// bytes (7 MB) with 60,000 blinds scattered through a file of 65,000
// records (1.7 MB). The redefinition of the whole file, and an archive
// followed by a restore through a drive mapped to a folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "config/settings_record.h"
#include "disk/archive.h"
#include "disk/redefine.h"
#include "formats/little_endian.h"
#include "harness/key_script.h"
#include "harness/scripted_terminal.h"
#include "lists/blind_items.h"
#include "process/process.h"
#include "table/table.h"
#include "terminal/console.h"
#include "text/cp852.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOrders = 20000;
constexpr int kBlindsPerOrder = 3;
constexpr int kSpareRecords = 5000;

// zakazky.dbf: the fields an orders table must have and a text field to 350 bytes.
std::string MakeOrders(const std::vector<int>& starts) {
  const int fields = 7, length = 350;
  std::string header(32 * (fields + 1) + 1, '\0');
  header[0] = 0x03;
  auto word = [&](std::size_t at, unsigned v) {
    header[at] = static_cast<char>(v & 0xFF);
    header[at + 1] = static_cast<char>(v >> 8);
  };
  word(4, static_cast<unsigned>(starts.size()));
  word(8, static_cast<unsigned>(header.size()));
  word(10, length);
  const char* names[] = {"POR_CIS", "ZMAZ", "S", "SYMC", "ZALUZIA", "FAX", "POZNAMKA"};
  const char types[] = {'N', 'C', 'C', 'C', 'N', 'N', 'C'};
  const int widths[] = {5, 1, 1, 5, 6, 5, length - 24};
  for (int f = 0; f < fields; ++f) {
    std::size_t at = 32u * static_cast<std::size_t>(f + 1);
    std::copy_n(names[f], std::strlen(names[f]), header.begin() + static_cast<std::ptrdiff_t>(at));
    header[at + 11] = types[f];
    header[at + 16] = static_cast<char>(widths[f]);
  }
  header.back() = 0x0D;
  std::string out = header;
  for (std::size_t r = 0; r < starts.size(); ++r) {
    char fieldsText[32];
    std::snprintf(fieldsText, sizeof fieldsText, "%5zu  S1   %6d    0", r + 1, starts[r]);
    out += ' ';
    out += fieldsText;
    out += std::string(length - 24, 'x');
  }
  out += '\x1A';
  return out;
}

// The blinds of every order at random places of the file.
std::string MakeBlinds(std::vector<int>& starts) {
  std::vector<int> places(kOrders * kBlindsPerOrder + kSpareRecords);
  for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<int>(i + 1);
  std::shuffle(places.begin(), places.end(), std::mt19937(5));
  std::vector<BlindItemBytes> records(places.size() + 1, EncodeBlindItem(BlindItem{}));
  for (int o = 0; o < kOrders; ++o) {
    const int* at = &places[static_cast<std::size_t>(o * kBlindsPerOrder)];
    for (int k = 0; k < kBlindsPerOrder; ++k) {
      BlindItem b;
      b.Prev = k == 0 ? 0 : at[k - 1];
      b.Next = k + 1 == kBlindsPerOrder ? 0 : at[k + 1];
      b.Width = 100 + k;
      b.Height = 150;
      records[static_cast<std::size_t>(at[k])] = EncodeBlindItem(b);
    }
    starts.push_back(at[0]);
  }
  std::string out;
  for (const auto& r : records) out.append(reinterpret_cast<const char*>(r.data()), r.size());
  return out;
}

struct Installation {
  fs::path previous = fs::current_path(), dir;
  std::string blinds, orders;
  Installation() {
    char pattern[] = "/tmp/lamelio-disk-bench-XXXXXX";
    dir = mkdtemp(pattern);
    fs::current_path(dir);
    fs::create_directory("disketa");
    std::ofstream("lamelio.map") << "A: = disketa\n";
    std::ofstream("zakazky.frm") << " Zakazka $(:POR_CIS)  zaluzie $(:ZALUZIA)\r\n";
    std::vector<int> starts;
    blinds = MakeBlinds(starts);
    orders = MakeOrders(starts);
    Reset();
    setenv("COMSPEC", (ProgramFolder() / ".." / "tools" / "lamelio-cmd").c_str(), 1);
    Settings.ZALU_FOR = "zakazky"_cp;
  }
  void Reset() const {
    std::ofstream("zaluzie.dat", std::ios::binary | std::ios::trunc) << blinds;
    std::ofstream("zakazky.dbf", std::ios::binary | std::ios::trunc) << orders;
  }
  ~Installation() {
    fs::current_path(previous);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_RedefineScatteredFile(benchmark::State& state) {
  Installation installation;
  for (auto _ : state) {
    state.PauseTiming();
    installation.Reset();
    state.ResumeTiming();
    RedefineDatabase();
  }
  state.SetLabel(std::to_string(kOrders) + " orders, " + std::to_string(kOrders * kBlindsPerOrder) + " blinds");
}
BENCHMARK(BM_RedefineScatteredFile)->Unit(benchmark::kMillisecond);

void BM_ArchiveThenRestore(benchmark::State& state) {
  Installation installation;
  ScriptedTerminal terminal;
  InstallTerminal(&terminal);
  for (auto _ : state) {
    terminal.addSteps(ParseKeyScript("\"a\" \"a\" idle").steps);
    ArchiveOrRestore(1);
    terminal.addSteps(ParseKeyScript("\"a\" \"a\" idle").steps);
    ArchiveOrRestore(2);
  }
  // A restore that was refused would be measured as quick.
  const bool restored = ConsoleScreen().at(2, 25).ch == 'A' && ConsoleScreen().at(9, 25).ch == 'z';
  InstallTerminal(nullptr);
  if (!fs::exists("disketa/archiv/archiv.exe")) state.SkipWithError("no archive was made");
  if (!restored) state.SkipWithError("the restore was refused");
}
BENCHMARK(BM_ArchiveThenRestore)->Unit(benchmark::kMillisecond);

}  // namespace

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

#include "bench_fixture.h"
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

// Times the redefinition and an archive-restore pair on a generated installation in a temporary
// folder. Each benchmark builds its own Installation, which makes that folder the current
// directory, so the relative file names resolve there until the destructor goes back and deletes
// it. The blinds are generated first, because their chain starts become the ZALUZIA values of the
// orders. Both files stay in memory as strings, so Reset can write them again.
constexpr int kOrders = 20000;
constexpr int kBlindsPerOrder = 3;
constexpr int kSpareRecords = 5000;

// zakazky.dbf: the fields an orders table must have and a text field to 350 bytes.
std::string MakeOrders(const std::vector<int>& starts) {
  const int length = 350;
  const std::vector<BenchField> fields = {{"POR_CIS", 'N', 5}, {"ZMAZ", 'C', 1},    {"S", 'C', 1},
                                          {"SYMC", 'C', 5},    {"ZALUZIA", 'N', 6}, {"FAX", 'N', 5},
                                          {"POZNAMKA", 'C', length - 24}};
  std::string out = DbfHeader(fields, starts.size());
  for (std::size_t r = 0; r < starts.size(); ++r) {
    char fieldsText[64];  // room for any count and start the formats can print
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
  // Places count from 1, because 0 in Prev or Next marks the end of a chain.
  for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<int>(i + 1);
  // The fixed seed repeats the same scatter from run to run, so timings can be compared.
  std::shuffle(places.begin(), places.end(), std::mt19937(5));
  // One record more than there are places, so that place 65,000 is a valid index. Record 0 and the
  // 5,000 spare places keep the empty item.
  std::vector<BlindItemBytes> records(places.size() + 1, EncodeBlindItem(BlindItem{}));
  for (int o = 0; o < kOrders; ++o) {
    // Order o owns three neighbouring entries of the shuffled list: order 1 takes places[3] to
    // places[5]. No place occurs twice, so chains never overlap.
    const int* at = &places[static_cast<std::size_t>(o * kBlindsPerOrder)];
    for (int k = 0; k < kBlindsPerOrder; ++k) {
      BlindItem b;
      b.Prev = k == 0 ? 0 : at[k - 1];
      b.Next = k + 1 == kBlindsPerOrder ? 0 : at[k + 1];
      b.Width = 100 + k;
      b.Height = 150;
      records[static_cast<std::size_t>(at[k])] = EncodeBlindItem(b);
    }
    // Appended in order sequence, so starts must come in empty for starts[r] to belong to order r
    // + 1.
    starts.push_back(at[0]);
  }
  std::string out;
  for (const auto& r : records) out.append(reinterpret_cast<const char*>(r.data()), r.size());
  return out;
}

struct Installation {
  BenchFolder folder;
  std::string blinds, orders;
  Installation() {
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
};

void BM_RedefineScatteredFile(benchmark::State& state) {
  Installation installation;
  for (auto _ : state) {
    // Restoring the scattered file is kept off the clock; without it, later iterations would
    // redefine the result of the one before.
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

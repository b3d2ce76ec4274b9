// FAX orders over an orders table of 65,535 orders (records of 320 bytes,
// 21 MB), 2,000 of them not yet ordered with 5 blinds each: a new FAX
// (numbering, selection, joining, the sheet) and a reprint of that FAX.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_fixture.h"
#include "config/settings_record.h"
#include "formats/real6.h"
#include "harness/scripted_terminal.h"
#include "process/process.h"
#include "reports/fax_orders.h"
#include "table/table.h"
#include "terminal/console.h"
#include "text/cp852.h"

namespace {

// Times a new FAX and its reprint over a generated table, blinds file and FAX counter in a
// temporary folder. The orders table and the blinds are built separately, yet must agree: both
// give an unordered order six consecutive blind records, starting from record 1. The Installation
// keeps an untouched copy of the table, from which Reset makes the unordered state again, because
// making a new FAX changes the working copy.
constexpr int kOrders = 65535;
constexpr int kUnordered = 2000;  // every 32nd order
constexpr int kBlindsEach = 5;
constexpr int kEarlierFaxes = 500;

using Field = BenchField;
const std::vector<Field> kFields = {{"S", 'C', 1},    {"SYMC", 'C', 5},    {"FAX", 'N', 5},
                             {"ZMAZ", 'C', 1}, {"ZALUZIA", 'N', 7}, {"POZNAMKA", 'C', 300}};

// The text must not be longer than width: the unsigned subtraction would wrap and the pad could
// not be built.
std::string Padded(const std::string& text, int width, bool right) {
  std::string pad(static_cast<std::size_t>(width) - text.size(), ' ');
  return right ? pad + text : text + pad;
}

std::string MakeOrdersTable() {
  std::string out = DbfHeader(kFields, kOrders);
  int chain = 1;
  for (int r = 1; r <= kOrders; ++r) {
    bool unordered = r % 32 == 0 && r / 32 <= kUnordered;
    out += ' ';
    out += 'A';
    out += Padded(std::to_string(r % 100000), 5, true);
    out += unordered ? std::string(5, ' ') : Padded(std::to_string(1 + r % kEarlierFaxes), 5, true);
    out += ' ';
    out += Padded(std::to_string(unordered ? chain : 0), 7, true);
    out += std::string(300, ' ');
    if (unordered) chain += kBlindsEach + 1;
  }
  out += '\x1A';
  return out;
}

// Appends one record of fixed size, which lets a blind be found by its number. The colour is a
// length byte and five padded characters, so it may have at most five.
void PutBlind(std::string& out, int prev, int next, double width, double height, const std::string& colour) {
  auto put32 = [&](std::uint32_t v) {
    // Lowest byte first: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(static_cast<std::uint32_t>(prev));
  put32(static_cast<std::uint32_t>(next));
  for (double v : {width, height})
    for (std::uint8_t b : EncodeReal6(v)) out += static_cast<char>(b);
  out += static_cast<char>(colour.size());
  out += Padded(colour, 5, false);
  out += '\0';
}

// Each unordered order: 5 blinds, two pairs of them alike, and the entry line.
std::string MakeBlinds() {
  std::string out;
  // Fills record 0, so that the chains start at 1 and 0 can mean no neighbour.
  PutBlind(out, 0, 0, 0, 0, "");
  int index = 1;
  for (int k = 1; k <= kUnordered; ++k) {
    // Runs one past the blinds for the entry line, while index carries on across orders: the
    // second order takes records 7 to 12, as chain in MakeOrdersTable expects.
    for (int i = 0; i <= kBlindsEach; ++i, ++index) {
      int prev = i == 0 ? 0 : index - 1, next = i == kBlindsEach ? 0 : index + 1;
      if (i == kBlindsEach) PutBlind(out, prev, next, 0, 0, "");
      else PutBlind(out, prev, next, 60 + (k % 7) * 10, 100 + (i % 3) * 20, i == 2 ? "1" : "101");
    }
  }
  return out;
}

// The working directory with the table, the blinds and the counter.
struct Installation {
  BenchFolder folder;
  ScriptedTerminal terminal;

  Installation() {
    std::ofstream("pristine.dbf", std::ios::binary) << MakeOrdersTable();
    std::ofstream("zaluzie.dat", std::ios::binary) << MakeBlinds();
    std::filesystem::create_directory("faxy");
    std::string interpreter = (ProgramFolder() / ".." / "tools" / "lamelio-cmd").string();
    setenv("COMSPEC", interpreter.c_str(), 1);
    terminal.setDate(*MakeSystemDate(1995, 3, 6));
    InstallTerminal(&terminal);
    Settings.ZALU_FOR = "zakazky"_cp;
    Settings.FAX_SIR = 80;
    Settings.FAX_DLZ = 60;
    Reset();
    OpenTable(Settings.ZALU_FOR);  // builds the record order once
  }
  ~Installation() {
    InstallTerminal(nullptr);
  }
  // No order of the 2,000 ordered yet.
  void Reset() {
    std::filesystem::copy_file("pristine.dbf", "zakazky.dbf", std::filesystem::copy_options::overwrite_existing);
    std::ofstream("fax.dat", std::ios::binary) << kEarlierFaxes << "\r\n";
  }
};

void NewFax(benchmark::State& state) {
  Installation installation;
  for (auto _ : state) {
    state.PauseTiming();
    // Clears the numbers given by the previous iteration, outside the timing, so that there are
    // again 2,000 orders to put on a sheet.
    installation.Reset();
    state.ResumeTiming();
    if (!MakeFaxSheet(0, 2)) state.SkipWithError("no sheet made");
  }
}
BENCHMARK(NewFax)->Unit(benchmark::kMillisecond);

void ReprintFax(benchmark::State& state) {
  Installation installation;
  // Made once before the timed loop: the counter stands at 500, so this FAX gets 501, the number
  // the loop then asks for. No Reset may come between, as it would remove that number from the
  // orders.
  if (!MakeFaxSheet(0, 2)) state.SkipWithError("no sheet made");
  for (auto _ : state)
    if (!MakeFaxSheet(kEarlierFaxes + 1, 2)) state.SkipWithError("no sheet made");
}
BENCHMARK(ReprintFax)->Unit(benchmark::kMillisecond);

}  // namespace

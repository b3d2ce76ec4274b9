// The order register over an orders table of 65,535 records: opening it
// (the record order built afresh, as at the first F2 after start-up), paging
// over a run of 10,000 orders marked for deletion, and a keystroke that edits
// a field and repaints the form with its blinds, and leaving an order with
// and without a change (the change reaches the disk before the next order).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "config/settings_record.h"
#include "harness/key_script.h"
#include "harness/scripted_terminal.h"
#include "orders/order_register.h"
#include "table/table.h"
#include "terminal/console.h"
#include "text/cp852.h"

namespace {

constexpr int kRecords = 65535;
constexpr int kMarkedFrom = kRecords - 10000;  // records kMarkedFrom..kRecords-1 are marked

using Field = BenchField;

// The demo's fields, in its widths.
const std::vector<Field> kFields = {
    {"POR_CIS", 'N', 5, 0},  {"ZMAZ", 'C', 1, 0},      {"S", 'C', 1, 0},       {"SYMC", 'C', 5, 0},
    {"MENO", 'C', 30, 0},    {"ULICA", 'C', 30, 0},    {"MESTO", 'C', 20, 0},  {"TELEFON", 'C', 15, 0},
    {"STVRT", 'N', 3, 0},    {"SSTVRT", 'C', 25, 0},   {"SMESTO", 'C', 20, 0}, {"DEALER", 'N', 3, 0},
    {"MDEALER", 'C', 20, 0}, {"MERAC", 'N', 3, 0},     {"MMERAC", 'C', 20, 0}, {"M1", 'N', 3, 0},
    {"MM1", 'C', 20, 0},     {"NAKUP", 'D', 8, 0},     {"LEHOTA", 'D', 8, 0},  {"CENA", 'N', 10, 2},
    {"ZALOHA", 'N', 10, 2},  {"DOPLATKY", 'N', 10, 2}, {"NAKL_D", 'N', 8, 2},  {"NAKL_M", 'N', 8, 2},
    {"NAKL_M1", 'N', 8, 2},  {"NAKLADY", 'N', 8, 2},   {"ZALUZIA", 'N', 6, 0}, {"FAX", 'N', 5, 0},
    {"POZNAMKA", 'C', 35, 0}};

std::string MakeTable(int markedFrom) {
  const int length = RecordLength(kFields);
  std::string out = DbfHeader(kFields, kRecords);
  out.reserve(out.size() + static_cast<std::size_t>(length) * kRecords + 1);
  std::string record(static_cast<std::size_t>(length), ' ');
  for (int r = 1; r <= kRecords; ++r) {
    std::string number = std::to_string(r);
    record.replace(1, 5, std::string(5 - number.size(), ' ') + number);
    record[6] = r >= markedFrom && r < kRecords ? 'A' : ' ';
    record.replace(8, 5, "95000");
    out += record;
  }
  return out + '\x1A';
}

// A working directory holding the table and its form, removed at the end.
struct Folder {
  BenchFolder folder;
  explicit Folder(int markedFrom = kMarkedFrom) {
    std::ofstream("zakazky.dbf", std::ios::binary) << MakeTable(markedFrom);
    // Two columns of items, so that all of them fit the 22 rows.
    std::string form, line;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
      std::string item = std::string(" ") + static_cast<char>('A' + i % 26) + " $(:" + kFields[i].name + ")";
      item.resize(i % 2 ? 40 : 38, ' ');
      line += item;
      if (i % 2) form += line + "\r\n", line.clear();
    }
    std::ofstream("zakazky.frm", std::ios::binary) << form + line + "\r\n";
    Settings.ZALU_FOR = "zakazky"_cp;
    Settings.POC_FZAL = 9;
    Settings.DOBA_DOD = 20;
  }
};

// Runs the register once with the keys.
void RunRegister(ScriptedTerminal& terminal, const std::vector<ScriptStep>& keys) {
  terminal.addSteps(keys);
  OrderRegister();
}

void OpenRegister(benchmark::State& state) {
  Folder folder;
  ScriptedTerminal terminal;
  InstallTerminal(&terminal);
  auto keys = ParseKeyScript("Esc").steps;
  for (auto _ : state) {
    std::filesystem::remove("zakazky.ind");
    RunRegister(terminal, keys);
  }
  InstallTerminal(nullptr);
}
BENCHMARK(OpenRegister)->Unit(benchmark::kMillisecond);

// Each page passes the 10,000 marked orders: PgUp from the last order to the
// one before them, PgDn back.
void PageOverMarkedOrders(benchmark::State& state) {
  Folder folder;
  ScriptedTerminal terminal;
  InstallTerminal(&terminal);
  auto keys = ParseKeyScript("PgUp PgDn Esc").steps;
  auto open = ParseKeyScript("Esc").steps;
  RunRegister(terminal, open);
  for (auto _ : state) RunRegister(terminal, keys);
  state.counters["per_page"] =
      benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  InstallTerminal(nullptr);
}
BENCHMARK(PageOverMarkedOrders)->Unit(benchmark::kMillisecond);

// A digit typed on the price: the line editor, the balance, and the form
// repainted with the order's blinds.
void EditKeystroke(benchmark::State& state) {
  Folder folder;
  ScriptedTerminal terminal;
  InstallTerminal(&terminal);
  constexpr int kEdits = 200;
  std::string script;
  for (int i = 0; i < kEdits; ++i) script += "C-t \"5\" Enter ";  // T: the price's label
  auto keys = ParseKeyScript(script + "Esc").steps;
  RunRegister(terminal, ParseKeyScript("Esc").steps);
  for (auto _ : state) RunRegister(terminal, keys);
  state.counters["per_key"] =
      benchmark::Counter(kEdits, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  InstallTerminal(nullptr);
}
BENCHMARK(EditKeystroke)->Unit(benchmark::kMillisecond);

// PgUp and PgDn between the last two orders, none marked; with argument 1
// each order's price is changed first (to another digit than at its last
// visit: an unchanged order is not written), so that every leave writes the
// order and syncs the table. Real time: the sync is the disk's, not the CPU's.
void LeaveOrder(benchmark::State& state) {
  Folder folder(kRecords);
  ScriptedTerminal terminal;
  InstallTerminal(&terminal);
  constexpr int kPairs = 20;  // even, so that each iteration starts on another digit than the last ended on
  std::string script;
  for (int i = 0; i < kPairs; ++i) {
    const std::string edit = state.range(0) ? std::string("C-t \"") + "56"[i % 2] + "\" Enter " : "";
    script += edit + "PgUp " + edit + "PgDn ";
  }
  auto keys = ParseKeyScript(script + "Esc").steps;
  RunRegister(terminal, ParseKeyScript("Esc").steps);
  for (auto _ : state) RunRegister(terminal, keys);
  state.counters["per_leave"] =
      benchmark::Counter(2 * kPairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  InstallTerminal(nullptr);
}
BENCHMARK(LeaveOrder)->ArgName("edited")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

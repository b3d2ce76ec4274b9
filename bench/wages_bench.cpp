// The installers' wage statement over an orders table of 65,535 orders of
// 350 bytes, each with three installers out of a code list of 999.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_fixture.h"
#include "config/settings_record.h"
#include "harness/key_script.h"
#include "harness/scripted_terminal.h"
#include "lists/code_list_picker.h"
#include "reports/wages.h"
#include "terminal/console.h"
#include "text/cp852.h"

namespace {

// Orders are numbered from 0 to 65,534 here, and the same count goes into the table header and the
// items-processed figure, so the three stay in step.
constexpr int kOrders = 65535;
// 999 is the highest code that still fits the three-character fields M1 to M3.
constexpr int kInstallers = 999;

using Field = BenchField;
// The installers' fields among a text of the rest of an order.
const std::vector<Field> kFields = {{"POZNAMKA", 'C', 301, 0}, {"M1", 'N', 3, 0},       {"M2", 'N', 3, 0},
                             {"M3", 'N', 3, 0},         {"NAKL_M1", 'N', 10, 2}, {"NAKL_M2", 'N', 10, 2},
                             {"NAKL_M3", 'N', 10, 2}};

// Pads on the left, as numeric fields are filled. The text must not be longer than width: the
// subtraction is unsigned and would wrap to a huge length.
std::string Right(const std::string& text, int width) {
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string MakeOrders() {
  std::string out = DbfHeader(kFields, kOrders);
  for (int r = 0; r < kOrders; ++r) {
    std::string record = " " + std::string(301, ' ');
    // Spreads the codes over 1 to 999: order 0 gets 1, 332 and 663, order 1 gets 8, 339 and 670.
    // The offsets 331 and 662 are no multiples of 999, so an order's three installers always
    // differ.
    for (int i = 0; i < 3; ++i) record += Right(std::to_string(1 + (r * 7 + i * 331) % kInstallers), 3);
    // Amounts run from 0.50 to 499.50 and repeat every 500 orders, the same for all three
    // installers of an order.
    for (int i = 0; i < 3; ++i) record += Right(std::to_string(r % 500) + ".50", 10);
    out += record;
  }
  out += '\x1A';
  return out;
}

std::string MakeInstallers() {
  std::string out;
  for (int i = 1; i <= kInstallers; ++i) {
    CodeListEntry entry{static_cast<std::int16_t>(i), ShortString::FromBytes("Montér " + std::to_string(i)), 0};
    CodeListEntryBytes bytes = EncodeCodeListEntry(entry);
    // Entries follow each other as raw bytes, with no separator or header.
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return out;
}

void InstallersStatement(benchmark::State& state) {
  BenchFolder folder;
  std::filesystem::create_directory("mzdy");
  std::ofstream("zakazky.dbf", std::ios::binary) << MakeOrders();
  std::ofstream("montaz", std::ios::binary) << MakeInstallers();
  setenv("COMSPEC", "/bin/true", 1);  // the work file's deletion is not measured
  Settings.ZALU_FOR = "zakazky"_cp;
  Settings.FAX_DLZ = 60;
  ScriptedTerminal terminal;
  InstallTerminal(&terminal);
  // Parsed once before the loop so that parsing is not timed; the steps are queued afresh for each
  // statement.
  const ParsedKeyScript answer = ParseKeyScript("\"A\" idle");
  for (auto _ : state) {
    terminal.addSteps(answer.steps);
    if (!WriteWageStatement("montaz"_cp, 2)) state.SkipWithError("no statement");
  }
  state.SetItemsProcessed(state.iterations() * kOrders);
  // Uninstalled while the local terminal still exists, so that the console is not left with a
  // pointer to it.
  InstallTerminal(nullptr);
}
BENCHMARK(InstallersStatement)->Unit(benchmark::kMillisecond);

}  // namespace

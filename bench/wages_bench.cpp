// The installers' wage statement over an orders table of 65,535 orders of
// 350 bytes, each with three installers out of a code list of 999.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/settings_record.h"
#include "harness/key_script.h"
#include "harness/scripted_terminal.h"
#include "lists/code_list_picker.h"
#include "reports/wages.h"
#include "terminal/console.h"
#include "text/cp852.h"

namespace {

constexpr int kOrders = 65535;
constexpr int kInstallers = 999;

struct Field {
  const char* name;
  char type;
  int length, decimals;
};
// The installers' fields among a text of the rest of an order.
constexpr Field kFields[] = {{"POZNAMKA", 'C', 301, 0}, {"M1", 'N', 3, 0},       {"M2", 'N', 3, 0},
                             {"M3", 'N', 3, 0},         {"NAKL_M1", 'N', 10, 2}, {"NAKL_M2", 'N', 10, 2},
                             {"NAKL_M3", 'N', 10, 2}};

std::string Right(const std::string& text, int width) {
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string MakeOrders() {
  constexpr int fields = sizeof kFields / sizeof kFields[0], length = 350;
  std::string header(32 * (fields + 1) + 1, '\0');
  header[0] = 0x03;
  auto word = [&](std::size_t at, unsigned v) {
    header[at] = static_cast<char>(v & 0xFF);
    header[at + 1] = static_cast<char>(v >> 8);
  };
  word(4, kOrders);
  word(8, static_cast<unsigned>(header.size()));
  word(10, length);
  for (int f = 0; f < fields; ++f) {
    std::size_t at = 32u * static_cast<std::size_t>(f + 1);
    header.replace(at, std::string(kFields[f].name).size(), kFields[f].name);
    header[at + 11] = kFields[f].type;
    header[at + 16] = static_cast<char>(kFields[f].length);
    header[at + 17] = static_cast<char>(kFields[f].decimals);
  }
  header.back() = 0x0D;
  std::string out = header;
  for (int r = 0; r < kOrders; ++r) {
    std::string record = " " + std::string(301, ' ');
    for (int i = 0; i < 3; ++i) record += Right(std::to_string(1 + (r * 7 + i * 331) % kInstallers), 3);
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
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return out;
}

void InstallersStatement(benchmark::State& state) {
  std::filesystem::path previous = std::filesystem::current_path();
  char pattern[] = "/tmp/lamelio-bench-XXXXXX";
  std::filesystem::path dir = mkdtemp(pattern);
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("mzdy");
  std::ofstream("zakazky.dbf", std::ios::binary) << MakeOrders();
  std::ofstream("montaz", std::ios::binary) << MakeInstallers();
  setenv("COMSPEC", "/bin/true", 1);  // the work file's deletion is not measured
  Settings.ZALU_FOR = "zakazky"_cp;
  Settings.FAX_DLZ = 60;
  ScriptedTerminal terminal;
  InstallTerminal(&terminal);
  const ParsedKeyScript answer = ParseKeyScript("\"A\" idle");
  for (auto _ : state) {
    terminal.addSteps(answer.steps);
    if (!WriteWageStatement("montaz"_cp, 2)) state.SkipWithError("no statement");
  }
  state.SetItemsProcessed(state.iterations() * kOrders);
  InstallTerminal(nullptr);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}
BENCHMARK(InstallersStatement)->Unit(benchmark::kMillisecond);

}  // namespace

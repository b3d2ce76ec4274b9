// A template report over an orders table of 65,535 records: a form of 5
// lines with 12 fields and a cumulation of 6 slots (sums and date ranges),
// the report file written and handed to the system record by record; the
// whole report, the cumulations alone, and the whole report with the viewer
// loading it.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "bench_terminal.h"
#include "config/settings_record.h"
#include "reports/template_report.h"
#include "table/table.h"
#include "terminal/console.h"
#include "text/cp852.h"

namespace {

constexpr int kRecords = 65535;

using Field = BenchField;

const std::vector<Field> kFields = {
    {"POR_CIS", 'N', 5, 0},  {"MENO", 'C', 30, 0},     {"ULICA", 'C', 30, 0},    {"MESTO", 'C', 20, 0},
    {"TELEFON", 'C', 15, 0}, {"SSTVRT", 'C', 25, 0},   {"NAKUP", 'D', 8, 0},     {"LEHOTA", 'D', 8, 0},
    {"CENA", 'N', 10, 2},    {"ZALOHA", 'N', 10, 2},   {"DOPLATKY", 'N', 10, 2}, {"NAKLADY", 'N', 8, 2},
    {"MM1", 'C', 20, 0},     {"POZNAMKA", 'C', 35, 0},
};

std::string Padded(std::string text, const Field& f) {
  if (f.type == 'N') return std::string(static_cast<std::size_t>(f.length) - text.size(), ' ') + text;
  text.resize(static_cast<std::size_t>(f.length), ' ');
  return text;
}

std::string FieldValue(const Field& f, int r) {
  std::string name = f.name;
  if (name == "POR_CIS") return Padded(std::to_string(r), f);
  if (f.type == 'D') return "1995" + std::string(r % 12 < 9 ? "0" : "") + std::to_string(r % 12 + 1) + "15";
  if (f.type == 'N') return Padded(std::to_string(r % 9000 + 100) + ".50", f);
  return Padded(name + " " + std::to_string(r), f);
}

std::string MakeOrders() {
  std::string out = DbfHeader(kFields, kRecords);
  for (int r = 1; r <= kRecords; ++r) {
    out += ' ';
    for (const Field& f : kFields) out += FieldValue(f, r);
  }
  out += '\x1A';
  return out;
}

struct Installation {
  BenchFolder folder;
  Installation() {
    std::filesystem::create_directory("zostavy");
    std::ofstream("zakazky.dbf", std::ios::binary) << MakeOrders();
    std::ofstream("kumul.frm", std::ios::binary) << cp852::FromUtf8(
        "Zákazka $(:POR_CIS)     nákup $(:NAKUP)  lehota $(:LEHOTA)\r\n"
        "Zákazník  $(:MENO)        tel. $(:TELEFON)\r\n"
        "Ulica     $(:ULICA)       mesto $(:MESTO)\r\n"
        "Montáž    $(:SSTVRT)      montér $(:MM1)\r\n"
        "Cena $(:CENA)    záloha $(:ZALOHA)    doplatok $(:DOPLATKY)\r\n");
    std::ofstream("kumul.kum", std::ios::binary) << cp852::FromUtf8(
        "@ súčty\r\nObdobie  $(:NAKUP)\r\nLehoty   $(:LEHOTA)\r\nCeny     $(:CENA)\r\n"
        "Zálohy   $(:ZALOHA)\r\nDoplatky $(:DOPLATKY)\r\nNáklady  $(:NAKLADY)\r\n");
    // The work file goes through the interpreter; a program that only starts is enough here.
    setenv("COMSPEC", "/bin/true", 1);
    Settings.ZALU_FOR = "zakazky"_cp;
    Settings.FAX_DLZ = 60;
    InstallTerminal(&terminal);
  }
  ~Installation() {
    InstallTerminal(nullptr);
  }
  BenchTerminal terminal;
};

const ShortString kReportFile = "zostavy\\z950314.txt"_cp;

// The report written, up to the viewer.
void Write(benchmark::State& state, std::uint8_t answer) {
  Installation installation;
  for (auto _ : state) {
    installation.terminal.keys = {answer};
    WriteTemplateReport("kumul"_cp, "Finančné zostavy."_cp, kReportFile);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void WriteWholeReport(benchmark::State& state) { Write(state, 'a'); }
BENCHMARK(WriteWholeReport)->Unit(benchmark::kMillisecond);

void WriteOnlyCumulations(benchmark::State& state) { Write(state, 'n'); }
BENCHMARK(WriteOnlyCumulations)->Unit(benchmark::kMillisecond);

// F2 as the user meets it: the report written, then loaded into the viewer
// (327,675 lines), which the user leaves with Esc.
void WholeReportAndViewer(benchmark::State& state) {
  Installation installation;
  for (auto _ : state) {
    installation.terminal.keys = {'a'};
    RunTemplateReport("kumul"_cp, "Finančné zostavy."_cp);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(WholeReportAndViewer)->Unit(benchmark::kMillisecond);

}  // namespace

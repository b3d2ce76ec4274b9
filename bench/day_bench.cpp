// The long runs of a firm's day over one generated installation of 65,535
// orders (the orders table with every field the order rules, the reports,
// the FAX and the wages read; 23 MB) with two blinds each in zaluzie.dat:
// the full pass over the table as every report run makes it, and the disk
// operations. Where python3-dbf (Debian's, under /usr/bin/python3) can do
// the same pass, it runs beside ours on the same file and its own clock
// times it.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_fixture.h"
#include "config/settings_record.h"
#include "disk/archive.h"
#include "disk/redefine.h"
#include "files/file_changes.h"
#include "forms/field_values.h"
#include "forms/form_template.h"
#include "harness/key_script.h"
#include "harness/scripted_terminal.h"
#include "lists/blind_items.h"
#include "orders/filter.h"
#include "process/process.h"
#include "reports/fax_orders.h"
#include "reports/template_report.h"
#include "reports/wages.h"
#include "table/record_access.h"
#include "table/table.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOrders = 65535;
constexpr int kBlindsPerOrder = 2;
constexpr int kDealers = 12;

using Field = BenchField;

// The orders table as the demo has it, padded with the customer's note to
// 350 bytes a record.
const std::vector<Field> kFields = {
    {"POR_CIS", 'N', 5, 0},   {"ZMAZ", 'C', 1, 0},    {"MENO", 'C', 30, 0},   {"ULICA", 'C', 30, 0},
    {"STVRT", 'N', 4, 0},     {"SSTVRT", 'C', 20, 0}, {"SMESTO", 'C', 20, 0}, {"DEALER", 'N', 3, 0},
    {"MDEALER", 'C', 20, 0},  {"MERAC", 'N', 3, 0},   {"MMERAC", 'C', 20, 0}, {"M1", 'N', 3, 0},
    {"MM1", 'C', 20, 0},      {"M2", 'N', 3, 0},      {"MM2", 'C', 20, 0},    {"M3", 'N', 3, 0},
    {"MM3", 'C', 20, 0},      {"CENA", 'N', 10, 2},   {"ZALOHA", 'N', 10, 2}, {"DOPLATKY", 'N', 10, 2},
    {"NAKUP", 'D', 8, 0},     {"LEHOTA", 'D', 8, 0},  {"FAX", 'N', 5, 0},     {"ZALUZIA", 'N', 6, 0},
    {"S", 'C', 6, 0},         {"SYMC", 'C', 4, 0},    {"NAKL_D", 'N', 8, 2},  {"NAKL_M", 'N', 8, 2},
    {"NAKL_M1", 'N', 8, 2},   {"NAKL_M2", 'N', 8, 2}, {"NAKL_M3", 'N', 8, 2}, {"NAKLADY", 'N', 8, 2},
    {"POZNAMKA", 'C', 16, 0},
};

std::string Right(const std::string& text, int width) {
  return text.size() >= static_cast<std::size_t>(width)
             ? text.substr(0, static_cast<std::size_t>(width))
             : std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}
std::string Left(const std::string& text, int width) {
  std::string out = text.substr(0, static_cast<std::size_t>(width));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}
std::string Amount(double value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return Right(text, width);
}

// The value of field f for order r (1-based); the blinds of order r start
// at record (r - 1) * 3 + 1 of zaluzie.dat.
std::string Value(const Field& f, int r) {
  const std::string name = f.name;
  const int dealer = r % kDealers + 1, fitter = r % 7 + 1;
  if (name == "POR_CIS") return Right(std::to_string(r), f.length);
  if (name == "ZMAZ") return r % 50 == 0 ? "A" : " ";
  if (name == "MENO") return Left("Zakaznik " + std::to_string(r), f.length);
  if (name == "DEALER") return Right(std::to_string(dealer), f.length);
  if (name == "MDEALER") return Left("Dealer " + std::to_string(dealer), f.length);
  if (name == "MERAC") return Right(std::to_string(r % 5 + 1), f.length);
  if (name == "M1") return Right(std::to_string(fitter), f.length);
  if (name == "M2") return r % 3 == 0 ? Right(std::to_string(fitter % 7 + 1), f.length) : Left("", f.length);
  if (name == "CENA") return Amount(1000 + r % 900, f.length);
  if (name == "ZALOHA") return Amount(300, f.length);
  if (name == "DOPLATKY") return Amount(700 + r % 900, f.length);
  if (name == "NAKUP") {
    char date[16];
    std::snprintf(date, sizeof date, "2026%02d%02d", r % 12 + 1, r % 28 + 1);
    return date;
  }
  if (name == "FAX") return Right(std::to_string(r <= 60000 ? (r - 1) / 100 + 1 : 0), f.length);
  if (name == "ZALUZIA") return Right(std::to_string((r - 1) * (kBlindsPerOrder + 1) + 1), f.length);
  if (name == "S") return Left("S" + std::to_string(r % 1000), f.length);
  if (name == "NAKL_D") return Amount(50, f.length);
  if (name == "NAKL_M") return Amount(12.5, f.length);
  if (name == "NAKL_M1") return Amount(r % 3 == 0 ? 20 : 40, f.length);
  if (name == "NAKL_M2") return Amount(r % 3 == 0 ? 20 : 0, f.length);
  if (name == "NAKLADY") return Amount(102.5, f.length);
  if (f.type == 'N') return Right("", f.length);
  if (f.type == 'D') return "        ";
  return Left("", f.length);
}

std::string MakeOrders() {
  const int length = RecordLength(kFields);
  std::string out = DbfHeader(kFields, kOrders);
  out.reserve(out.size() + static_cast<std::size_t>(length) * kOrders + 1);
  for (int r = 1; r <= kOrders; ++r) {
    out += ' ';
    for (const Field& f : kFields) out += Value(f, r);
  }
  out += '\x1A';
  return out;
}

// Record 0 unused; each order's chain of two blinds and its entry line.
std::string MakeBlinds() {
  std::string out(kBlindItemSize, '\0');
  out.reserve(kBlindItemSize * (1 + static_cast<std::size_t>(kOrders) * (kBlindsPerOrder + 1)));
  for (int r = 1; r <= kOrders; ++r) {
    int first = (r - 1) * (kBlindsPerOrder + 1) + 1;
    for (int k = 0; k <= kBlindsPerOrder; ++k) {
      BlindItem b;
      b.Prev = k == 0 ? 0 : first + k - 1;
      b.Next = k == kBlindsPerOrder ? 0 : first + k + 1;
      if (k < kBlindsPerOrder) {
        b.Width = 60 + 10 * (r % 5);
        b.Height = 150;
        b.Colour = ShortString::FromBytes(Right(std::to_string(101 + r % 3), 5));
      }
      BlindItemBytes bytes = EncodeBlindItem(b);
      out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  return out;
}

// A code list of n people: 36-byte records of a 16-bit code, a name of a
// length byte and 32 bytes, and the deletion mark.
std::string CodeList(int n) {
  std::string out;
  for (int k = 1; k <= n; ++k) {
    std::string record(36, ' ');
    record[0] = static_cast<char>(k), record[1] = 0, record[2] = 32;
    std::string name = "Montér " + std::to_string(k);
    record.replace(3, name.size(), name);
    record[35] = 0;
    out += record;
  }
  return out;
}

// The installation in a folder of its own, with drive A: for the archive;
// made once for the whole run, put back before each step that changes it.
struct Installation {
  BenchFolder folder;
  std::string orders = MakeOrders(), blinds = MakeBlinds();
  ScriptedTerminal terminal;
  Installation() {
    fs::create_directory("disketa");
    fs::create_directory("faxy");
    fs::create_directory("mzdy");
    fs::create_directory("zostavy");
    std::ofstream("kumul.frm", std::ios::binary) << cp852::FromUtf8(
        "$(:POR_CIS)$(:NAKUP)   $(:MENO)                         cena$(:CENA)\r\n"
        "           záloha$(:ZALOHA)   doplatok$(:DOPLATKY)  náklady$(:NAKLADY)\r\n");
    std::ofstream("kumul.kum", std::ios::binary) << cp852::FromUtf8(
        "Obdobie  $(:NAKUP)\r\nCeny     $(:CENA)\r\nZálohy   $(:ZALOHA)\r\n"
        "Doplatky $(:DOPLATKY)\r\nNáklady  $(:NAKLADY)\r\n");
    std::ofstream("montaz", std::ios::binary) << CodeList(7);
    std::ofstream("lamelio.map") << "A: = disketa\n";
    std::ofstream("zakazky.frm") << " Zakazka $(:POR_CIS)  $(:MENO)\r\n Dealer $(:DEALER)\r\n Zaluzie $(:ZALUZIA)\r\n";
    PutBack();
    setenv("COMSPEC", (ProgramFolder() / ".." / "tools" / "lamelio-cmd").c_str(), 1);
    InstallTerminal(&terminal);
    Settings.ZALU_FOR = "zakazky"_cp;
  }
  void PutBack() const {
    std::ofstream("zakazky.dbf", std::ios::binary | std::ios::trunc) << orders;
    std::ofstream("zaluzie.dat", std::ios::binary | std::ios::trunc) << blinds;
    fs::remove("zakazky.ind");
    std::ofstream("fax.dat", std::ios::binary | std::ios::trunc) << "600\r\n";
    NoteFilesMayHaveChanged();
  }
  ~Installation() {
    InstallTerminal(nullptr);
  }
};

Installation& TheInstallation() {
  static Installation installation;
  return installation;
}

// Runs a python3-dbf script in the installation that prints the seconds of
// its pass; false when python3-dbf cannot run.
bool TimePython(benchmark::State& state, const std::string& body) {
  TheInstallation();
  const std::string script =
      "import sys, time, dbf\n"
      "t = dbf.Table('zakazky.dbf'); t.open(dbf.READ_ONLY)\n"
      "start = time.perf_counter()\n" +
      body + "print(time.perf_counter() - start)\n";
  std::ofstream("pass.py") << script;
  for (auto _ : state) {
    std::FILE* out = popen("/usr/bin/python3 pass.py 2>/dev/null", "r");
    double seconds = 0;
    bool ok = out && std::fscanf(out, "%lf", &seconds) == 1;
    if (out) pclose(out);
    if (!ok) {
      state.SkipWithError("python3-dbf is not available under /usr/bin/python3");
      return false;
    }
    state.SetIterationTime(seconds);
  }
  return true;
}

const ShortString& Orders() { return Settings.ZALU_FOR; }

std::uint16_t FieldNamed(const char* name) {
  for (int f = 1; f <= CurrentTable.FieldCount; ++f)
    if (CurrentTable.Descriptors[static_cast<std::size_t>(f)].Name() == ShortString::FromBytes(name))
      return static_cast<std::uint16_t>(f);
  return 0;
}

// Every order read in record order, as every report, FAX and wage run
// walks the table; the order file is built first, as after a start-up.
void BM_FullPass(benchmark::State& state) {
  Installation& installation = TheInstallation();
  installation.PutBack();
  std::uint16_t dealer = 0;
  for (auto _ : state) {
    fs::remove("zakazky.ind");
    NoteFilesMayHaveChanged();
    OpenTable(Orders());
    dealer = FieldNamed("DEALER");
    for (int p = 1; p <= CurrentTable.RecordCount; ++p) {
      ReadRecordAt(Orders(), static_cast<std::uint16_t>(p));
      benchmark::DoNotOptimize(FieldValues[dealer]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

void BM_FullPassPythonDbf(benchmark::State& state) {
  if (TimePython(state,
                 "n = len(t.field_names)\n"
                 "for rec in t:\n"
                 "    for f in range(n): rec[f]\n"))
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_FullPassPythonDbf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_Redefinition(benchmark::State& state) {
  Installation& installation = TheInstallation();
  for (auto _ : state) {
    state.PauseTiming();
    installation.PutBack();
    state.ResumeTiming();
    RedefineDatabase();
  }
  state.SetLabel(std::to_string(kOrders) + " orders, " + std::to_string(kOrders * kBlindsPerOrder) + " blinds");
}
BENCHMARK(BM_Redefinition)->Unit(benchmark::kMillisecond);

void BM_ArchiveThenRestore(benchmark::State& state) {
  Installation& installation = TheInstallation();
  installation.PutBack();
  for (auto _ : state) {
    installation.terminal.addSteps(ParseKeyScript("\"a\" \"a\" idle").steps);
    ArchiveOrRestore(1);
    installation.terminal.addSteps(ParseKeyScript("\"a\" \"a\" idle").steps);
    ArchiveOrRestore(2);
  }
  if (!fs::exists("disketa/archiv/archiv.exe")) state.SkipWithError("no archive was made");
}
BENCHMARK(BM_ArchiveThenRestore)->Unit(benchmark::kMillisecond);

// A filter step on the full order: the orders of dealer 3 (one in twelve,
// 5,461 of them) become the record order, through the interpreter's copies.
void BM_FilterStep(benchmark::State& state) {
  Installation& installation = TheInstallation();
  installation.PutBack();
  SetActiveWindow(2, 2, 79, 23);
  std::uint16_t hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove("zakazky.ind");
    fs::remove("filter.ind");
    NoteFilesMayHaveChanged();
    OpenTable(Orders());
    LoadFormTemplate(Orders());
    double area = 0, count = 0;
    StartConditionEntry(Orders(), 0, area, count);
    const auto dealer = FieldNumberByName("DEALER"_cp);
    FieldValues[dealer] = NormalizeFieldValue(dealer, "3"_cp);
    ConditionOperators[dealer] = condition_operator::kEquals;
    state.ResumeTiming();
    if (ApplyFilter(Orders()) != FilterOutcome::Found) state.SkipWithError("nothing found");
    hits = CurrentTable.RecordCount;
  }
  fs::remove("filter.ind");
  state.counters["hits"] = hits;
}
BENCHMARK(BM_FilterStep)->Unit(benchmark::kMillisecond);

void BM_FilterStepPythonDbf(benchmark::State& state) {
  TimePython(state, "hits = [i + 1 for i, r in enumerate(t) if r.dealer == 3]\n");
}
BENCHMARK(BM_FilterStepPythonDbf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The financial report: every order's form image written to the report
// (two lines, 32,768 pages) and the cumulation of five fields.
void BM_FinancialReport(benchmark::State& state) {
  Installation& installation = TheInstallation();
  installation.PutBack();
  const auto answer = ParseKeyScript("\"A\"").steps;
  for (auto _ : state) {
    installation.terminal.addSteps(answer);
    if (!WriteTemplateReport("kumul"_cp, "Finančné zostavy."_cp, "zostavy\\z.txt"_cp)) state.SkipWithError("no report");
  }
  state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_FinancialReport)->Unit(benchmark::kMillisecond);

// python3-dbf doing the report's cumulation: the sums and the date range.
void BM_FinancialReportSumsPythonDbf(benchmark::State& state) {
  if (TimePython(state,
                 "sums = [0.0] * 4; first = last = None\n"
                 "for rec in t:\n"
                 "    for i, f in enumerate(('cena', 'zaloha', 'doplatky', 'naklady')): sums[i] += rec[f] or 0\n"
                 "    d = rec['nakup']\n"
                 "    if d: first = d if first is None or d < first else first; last = d if last is None or d > last "
                 "else last\n"))
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_FinancialReportSumsPythonDbf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A new FAX: the 5,535 orders not yet ordered get the next number and their
// blinds go on the sheet; every order is read and the new ones written.
void BM_NewFax(benchmark::State& state) {
  Installation& installation = TheInstallation();
  for (auto _ : state) {
    state.PauseTiming();
    installation.PutBack();
    state.ResumeTiming();
    if (!MakeFaxSheet(0, 2)) state.SkipWithError("no sheet made");
  }
  state.SetLabel(std::to_string(kOrders - 60000) + " orders on the sheet");
}
BENCHMARK(BM_NewFax)->Unit(benchmark::kMillisecond);

// The installers' statement: three code and amount pairs of every order
// added up per person.
void BM_InstallersWages(benchmark::State& state) {
  Installation& installation = TheInstallation();
  installation.PutBack();
  const auto answer = ParseKeyScript("\"A\"").steps;
  for (auto _ : state) {
    installation.terminal.addSteps(answer);
    if (!WriteWageStatement("montaz"_cp, 2)) state.SkipWithError("no statement");
  }
  state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_InstallersWages)->Unit(benchmark::kMillisecond);

void BM_InstallersWagesPythonDbf(benchmark::State& state) {
  if (TimePython(state,
                 "sums = {}\n"
                 "for rec in t:\n"
                 "    for code, cost in (('m1', 'nakl_m1'), ('m2', 'nakl_m2'), ('m3', 'nakl_m3')):\n"
                 "        k = rec[code] or 0\n"
                 "        if k > 0:\n"
                 "            s = sums.setdefault(k, [0.0, 0]); s[0] += rec[cost] or 0; s[1] += 1\n"))
    state.SetItemsProcessed(state.iterations() * kOrders);
}
BENCHMARK(BM_InstallersWagesPythonDbf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

// The filter over an orders table of 65,535 records made by python3-dbf at
// run time: one step with two conditions (dealer 3, order date from
// 1 March 1995 on) whose hits are spread over the whole table, undo and
// cancel; and python3-dbf doing the same two-condition pass on the same file.
//
// A step's own CPU time is the process's; the copies and deletions run in
// the command interpreter, a child process, and show in the real time.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_fixture.h"
#include "forms/field_values.h"
#include "forms/form_template.h"
#include "orders/filter.h"
#include "process/process.h"
#include "process/shell_command.h"
#include "table/record_access.h"
#include "table/table.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 65535;
const char* kFields =
    "POR_CIS N(6,0); ZMAZ C(1); MENO C(30); DEALER N(3,0); MDEALER C(15); MERAC N(2,0); MMERAC C(10); "
    "M1 N(2,0); MM1 C(10); M2 N(2,0); MM2 C(10); M3 N(2,0); MM3 C(10); STVRT N(3,0); SSTVRT C(12); "
    "SMESTO C(10); NAKUP D; LEHOTA D; CENA N(9,2); ZALOHA N(10,2); DOPLATKY N(8,2); NAKL_D N(7,2); "
    "NAKL_M N(7,2); NAKL_M1 N(7,2); NAKL_M2 N(6,2); NAKL_M3 N(7,2); NAKLADY N(9,2); ZALUZIA N(5,0)";
const char* kFieldNames[] = {"POR_CIS", "ZMAZ",   "MENO",    "DEALER",  "MDEALER", "MERAC",   "MMERAC",
                             "M1",      "MM1",    "M2",      "MM2",     "M3",      "MM3",     "STVRT",
                             "SSTVRT",  "SMESTO", "NAKUP",   "LEHOTA",  "CENA",    "ZALOHA",  "DOPLATKY",
                             "NAKL_D",  "NAKL_M", "NAKL_M1", "NAKL_M2", "NAKL_M3", "NAKLADY", "ZALUZIA"};

std::string Python(const std::string& code) {
  std::ofstream("bench.py") << "import datetime, time, dbf\n" << code;
  std::string out;
  if (FILE* pipe = popen("/usr/bin/python3 bench.py", "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The orders table, its form and the project's interpreter, made once.
struct Installation {
  BenchFolder folder;
  std::string fullOrder;
  Installation() {
    setenv("COMSPEC", (ProgramFolder() / ".." / "tools" / "lamelio-cmd").c_str(), 1);
    Python("t = dbf.Table('zakazky.dbf', '" + std::string(kFields) +
           "', dbf_type='db3', codepage='cp852')\n"
           "t.open(dbf.READ_WRITE)\n"
           "for n in range(1, " +
           std::to_string(kRecords + 1) +
           "):\n"
           "    t.append((n, ' ', 'Zakaznik %d' % n, n % 10, '', 0, '', 0, '', 0, '', 0, '', 0, '', '',\n"
           "              datetime.date(1995, 1 + n % 12, 1 + n % 28), None, n % 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0))\n"
           "t.close()\n");
    std::string form;
    for (std::size_t i = 0; i < std::size(kFieldNames); ++i)
      form += std::string(" x $(:") + kFieldNames[i] + ")" + (i % 3 == 2 ? "\r\n" : "");
    std::ofstream("zakazky.frm") << form << "\r\n";
    fs::remove("zakazky.ind");
    OpenTable(table);
    fullOrder = Bytes("zakazky.ind");
    SetActiveWindow(2, 2, 79, 23);
    LoadFormTemplate(table);
  }
  static std::string Bytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Files are put in place through the interpreter, as the program does, so
  // that the table engine knows they may have changed.
  static void Put(const char* name, const std::string& bytes) {
    std::ofstream("put.$$$", std::ios::binary) << bytes;
    RunShellCommand(ShortString::FromBytes(std::string("copy put.$$$ ") + name + " >nul"));
  }
  // The conditions of the benchmark, as condition entry leaves them.
  void SetConditions() {
    double area = 0, count = 0;
    OpenTable(table);
    StartConditionEntry(table, 0, area, count);
    int dealer = FieldNumberByName("DEALER"_cp), date = FieldNumberByName("NAKUP"_cp);
    FieldValues[dealer] = NormalizeFieldValue(dealer, "3"_cp);
    ConditionOperators[dealer] = condition_operator::kEquals;
    FieldValues[date] = NormalizeFieldValue(date, "19950301"_cp);
    ConditionOperators[date] = condition_operator::kGreaterOrEqual;
  }
  ShortString table = "zakazky"_cp;
};

Installation& Setup() {
  static Installation installation;
  return installation;
}

void FilterStepTwoConditions(benchmark::State& state) {
  Installation& in = Setup();
  std::size_t hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Installation::Put("zakazky.ind", in.fullOrder);
    in.SetConditions();
    state.ResumeTiming();
    if (ApplyFilter(in.table) != FilterOutcome::Found) state.SkipWithError("nothing found");
    hits = CurrentTable.RecordCount;
  }
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(FilterStepTwoConditions)->Unit(benchmark::kMillisecond);

// The same pass in python3-dbf: every record read, the two fields compared.
// Its own CPU time, as the script measures it, is the time reported.
void Python3DbfTwoConditionPass(benchmark::State& state) {
  Setup();
  std::string hits;
  for (auto _ : state) {
    std::string out = Python(
        "t = dbf.Table('zakazky.dbf'); t.open(dbf.READ_ONLY)\n"
        "start = time.process_time()\n"
        "hits = [i + 1 for i, r in enumerate(t) if r.dealer == 3 and r.nakup >= datetime.date(1995, 3, 1)]\n"
        "print(time.process_time() - start, len(hits))\n");
    state.SetIterationTime(std::stod(out));
    hits = out.substr(out.find(' ') + 1);
  }
  state.counters["hits"] = std::stod(hits);
}
BENCHMARK(Python3DbfTwoConditionPass)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void UndoStep(benchmark::State& state) {
  Installation& in = Setup();
  double area = 0, count = 0;
  in.SetConditions();
  Installation::Put("zakazky.ind", in.fullOrder);
  ApplyFilter(in.table);
  const std::string filtered = Installation::Bytes("zakazky.ind");
  for (auto _ : state) {
    state.PauseTiming();
    Installation::Put("zakazky.ind", filtered);
    Installation::Put("zakazky1.ind", in.fullOrder);
    state.ResumeTiming();
    UndoFilterStep(in.table, area, count);
  }
}
BENCHMARK(UndoStep)->Unit(benchmark::kMillisecond);

void CancelAfterAStep(benchmark::State& state) {
  Installation& in = Setup();
  double area = 0, count = 0;
  in.SetConditions();
  Installation::Put("zakazky.ind", in.fullOrder);
  ApplyFilter(in.table);
  const std::string filtered = Installation::Bytes("zakazky.ind");
  for (auto _ : state) {
    state.PauseTiming();
    Installation::Put("zakazky.ind", filtered);
    Installation::Put("filter.ind", std::string("\0\0\1\0", 4));
    state.ResumeTiming();
    CancelFilter(in.table, area, count);
  }
}
BENCHMARK(CancelAfterAStep)->Unit(benchmark::kMillisecond);

}  // namespace

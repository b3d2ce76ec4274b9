// The table engine over a table of 65,535 records of 350 bytes (23 MB):
// opening without an order file, reading every position up and down (with
// the order file just built, and later), and appending 10,000 records; and
// beside it python3-dbf reading the same table in record order.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_fixture.h"
#include "files/file_changes.h"
#include "table/record_access.h"
#include "table/table.h"
#include "text/cp852.h"

namespace {

constexpr int kRecords = 65535;
// Seven text fields, six of 50 bytes and one of 49, so that other tools read it too.
int FieldWidth(int field) { return field < 6 ? 50 : 49; }

std::string MakeTable(int records) {
  std::vector<BenchField> fields;
  for (int f = 0; f < 7; ++f) fields.push_back({"F" + std::to_string(f), 'C', FieldWidth(f)});
  const auto length = static_cast<std::size_t>(RecordLength(fields));  // 350
  std::string out = DbfHeader(fields, static_cast<std::size_t>(records));
  out.reserve(out.size() + length * static_cast<std::size_t>(records) + 1);
  std::string record(length, ' ');
  for (int r = 1; r <= records; ++r) {
    std::string number = std::to_string(r);
    record.replace(1, number.size(), number);
    out += record;
  }
  out += '\x1A';
  return out;
}

// A working directory holding the generated table, removed at the end.
struct Folder {
  BenchFolder folder;
  Folder() {
    std::ofstream("big.dbf", std::ios::binary) << MakeTable(kRecords);
  }
};

const ShortString kName = "big"_cp;

void OpenBuildingTheOrder(benchmark::State& state) {
  Folder folder;
  for (auto _ : state) {
    std::filesystem::remove("big.ind");
    OpenTable(kName);
  }
}
BENCHMARK(OpenBuildingTheOrder)->Unit(benchmark::kMillisecond);

void ReadAscending(benchmark::State& state) {
  Folder folder;
  OpenTable(kName);
  for (auto _ : state)
    for (int p = 1; p <= kRecords; ++p) ReadRecordAt(kName, static_cast<std::uint16_t>(p));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ReadAscending)->Unit(benchmark::kMillisecond);

// Every pass right after the order file was built, as after each start-up
// and each filter step: building it is timed too.
void ReadAscendingFreshOrder(benchmark::State& state) {
  Folder folder;
  for (auto _ : state) {
    std::filesystem::remove("big.ind");
    NoteFilesMayHaveChanged();
    OpenTable(kName);
    for (int p = 1; p <= kRecords; ++p) ReadRecordAt(kName, static_cast<std::uint16_t>(p));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ReadAscendingFreshOrder)->Unit(benchmark::kMillisecond);

// Opening the table again and reading one record, as code that switches
// between tables does: the order file is read again after every opening.
void ReopenAndReadOne(benchmark::State& state) {
  Folder folder;
  OpenTable(kName);
  int p = 1;
  for (auto _ : state) {
    OpenTable(kName);
    ReadRecordAt(kName, static_cast<std::uint16_t>(p));
    p = p % kRecords + 1;
  }
}
BENCHMARK(ReopenAndReadOne)->Unit(benchmark::kMicrosecond);

// python3-dbf (Debian's, under /usr/bin/python3) reading every field of
// every record of the same file in record order; its own clock times the pass.
void PythonDbfAscending(benchmark::State& state) {
  Folder folder;
  const char* script =
      "import sys, time, dbf\n"
      "t = dbf.Table('big.dbf'); t.open(dbf.READ_ONLY)\n"
      "n = len(t.field_names)\n"
      "start = time.perf_counter()\n"
      "for rec in t:\n"
      "    for f in range(n): rec[f]\n"
      "print(time.perf_counter() - start)\n";
  for (auto _ : state) {
    std::FILE* out = popen(("/usr/bin/python3 -c \"" + std::string(script) + "\" 2>/dev/null").c_str(), "r");
    double seconds = 0;
    bool ok = out && std::fscanf(out, "%lf", &seconds) == 1;
    if (out) pclose(out);
    if (!ok) {
      state.SkipWithError("python3-dbf is not available under /usr/bin/python3");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(PythonDbfAscending)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void ReadDescending(benchmark::State& state) {
  Folder folder;
  OpenTable(kName);
  for (auto _ : state)
    for (int p = kRecords; p >= 1; --p) ReadRecordAt(kName, static_cast<std::uint16_t>(p));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ReadDescending)->Unit(benchmark::kMillisecond);

void Append10000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto folder = std::make_unique<BenchFolder>();
    std::ofstream("small.dbf", std::ios::binary) << MakeTable(50000);
    const ShortString name = "small"_cp;
    OpenTable(name);
    state.ResumeTiming();
    for (int i = 1; i <= 10000; ++i) {
      FieldValues[1] = ShortString::FromBytes(std::to_string(i));
      WriteRecordAt(name, static_cast<std::uint16_t>(50000 + i));
    }
    state.PauseTiming();
    folder.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(Append10000)->Unit(benchmark::kMillisecond);

}  // namespace

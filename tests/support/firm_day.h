#pragma once
// The fixtures of a firm's day on a copy of the demo installation (the steps
// and what each must leave are in scenario/firm_day_steps.h): the demo
// copied, and the readers that check the files without the program's own
// code: dbfread for the tables, the record layout of the blinds file decoded
// here, iconv for code page 852.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/orders_fixture.h"

namespace firm_day {

namespace fs = std::filesystem;
using orders_test::Record;

inline constexpr const char* kDate = "2026-12-24";  // the day's statements are m261224.txt

// The bytes of a file; a text without its blanks at both ends; code page
// 852 bytes as UTF-8 (through iconv).
std::string Bytes(const fs::path& path);
std::string Trim(const std::string& s);
std::string FromCp852(const std::string& bytes);

// The demo installation, built once per test program and copied into dir.
void CopyDemo(const fs::path& dir);

// A DOS machine's copy of the installation in dir: every file and folder
// name in upper case (ZAKAZKY.DBF, DEALER, ZOSTAVY\), the text files ending
// in the end mark 0x1A, the orders table without its end-of-file byte (the
// settings table keeps its own), and order files older than their tables,
// the orders' one stale, and the archive of an earlier day (ARCHIV.ZIP,
// ARCHIV.EXE). The device map and the drive folder are this
// machine's own and keep their names.
void MakeDosFolder(const fs::path& dir);

// The path of a file or folder under dir, each component matched without
// regard to letter case, as the program finds it ("mzdy/m261224.txt" is
// also MZDY/m261224.txt).
fs::path In(const fs::path& dir, const std::string& relative);

// Names that stand twice in one folder under dir in different letter case
// ("ZALUZIE.DAT and zaluzie.dat"), one line each; empty when none.
std::string CaseTwins(const fs::path& dir);

// Every order by its number (POR_CIS without blanks), as dbfread reads
// zakazky.dbf.
std::map<std::string, Record> Orders(const fs::path& dir);

// The blinds of every order as "width x height colour" texts along its
// chain, from zaluzie.dat decoded here; a chain that is broken, runs in a
// circle or shares a record with another order's is put in `fault`.
std::map<std::string, std::vector<std::string>> BlindsOfOrders(const fs::path& dir, std::string& fault);

// The lines of a text file in code page 852, as UTF-8, without line ends.
std::vector<std::string> TextLines(const fs::path& path);

// The names of files and folders in dir and its folders that are
// temporaries: *.$$$, *.$$1, *.$$2 and the hidden work files.
std::vector<std::string> Temporaries(const fs::path& dir);

// What must hold after any step, completed or cut off: every table opens
// for dbfread, every order's blinds chain is its own, fax.dat is not behind
// the FAX numbers of the orders (but for the one FAX being made). Empty
// when sound.
std::string Consistency(const fs::path& dir);

// The state of the files before a step.
struct Snapshot {
  std::map<std::string, Record> orders;
  std::map<std::string, std::vector<std::string>> blinds;
};
Snapshot Take(const fs::path& dir);

// Every order of `before` but the named ones, and its blinds, as it was.
void OthersUnchanged(const fs::path& dir, const Snapshot& before, const std::set<std::string>& changed);

}  // namespace firm_day

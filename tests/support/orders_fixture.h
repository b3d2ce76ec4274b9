#pragma once
// Orders tables for the register's tests, made and read back by Debian's
// independent dBASE modules (python3-dbf writes, dbfread reads), with a form
// of the test's own and the small files beside them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "lists/blind_items.h"

namespace orders_test {

// Runs the Python code in dir (dbf, dbfread and datetime imported) and
// gives back what it printed.
inline std::string Python(const std::filesystem::path& dir, const std::string& code) {
  std::filesystem::path script = dir.parent_path() / "orders-script.py";
  std::ofstream(script) << "import datetime, dbf, dbfread\n" << code;
  std::string command = "cd '" + dir.string() + "' && /usr/bin/python3 '" + script.string() + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << code;
  return out;
}

// Fields of different widths, so that a value written in the width of
// another field shows.
inline const char* kTableFields =
    "POR_CIS N(6,0); ZMAZ C(1); MENO C(12); DEALER N(3,0); MDEALER C(15); MERAC N(2,0); MMERAC C(10); "
    "M1 N(2,0); MM1 C(10); M2 N(2,0); MM2 C(10); M3 N(2,0); MM3 C(10); STVRT N(3,0); SSTVRT C(12); "
    "SMESTO C(10); NAKUP D; LEHOTA D; CENA N(9,2); ZALOHA N(10,2); DOPLATKY N(8,2); NAKL_D N(7,2); "
    "NAKL_M N(7,2); NAKL_M1 N(7,2); NAKL_M2 N(6,2); NAKL_M3 N(7,2); NAKLADY N(9,2); ZALUZIA N(5,0)";

// The form over those fields; its first items are skipped, so the cursor
// starts on MENO. Hot keys: O MENO, D DEALER, R MERAC, B G W installers,
// A STVRT, N NAKUP, C CENA, Y ZALOHA.
inline const char* kForm =
    "@ a test form\r\n"
    " Poradie $(:POR_CIS)   Zmaz $(:ZMAZ)\r\n"
    " Odberatel $(:MENO)\r\n"
    " Dealer $(:DEALER) $(:MDEALER)\r\n"
    " meRac $(:MERAC) $(:MMERAC)\r\n"
    " montazB $(:M1) $(:MM1)       montazG $(:M2) $(:MM2)       montazW $(:M3) $(:MM3)\r\n"
    " Adresa $(:STVRT) $(:SSTVRT)     $(:SMESTO)\r\n"
    " Nakup $(:NAKUP)    Lehota $(:LEHOTA)\r\n"
    " Cena $(:CENA)   zalohY $(:ZALOHA)   doplatoK $(:DOPLATKY)\r\n"
    " nakladyX $(:NAKL_D) $(:NAKL_M) $(:NAKL_M1) $(:NAKL_M2) $(:NAKL_M3) $(:NAKLADY)\r\n";

// name.dbf in dir with the fields and one record per Python dict literal
// (keys in lower case).
inline void MakeTable(const std::filesystem::path& dir, const std::string& name, const std::string& fields,
                      const std::vector<std::string>& records) {
  std::string code = "t = dbf.Table('" + name + ".dbf', '" + fields + "', dbf_type='db3', codepage='cp852')\n" +
                     "t.open(dbf.READ_WRITE)\n";
  for (const std::string& r : records) code += "t.append(" + r + ")\n";
  Python(dir, code + "t.close()\n");
}

using Record = std::map<std::string, std::string>;

// Python code that prints every record of name.dbf for ParseRecords, so
// that a script doing more work reads a table in the same call.
inline std::string PrintRecordsCode(const std::string& name) {
  return "for r in dbfread.DBF('" + name +
         ".dbf', raw=True):\n"
         "    print('\\t'.join(k + '=' + v.decode('cp852') for k, v in r.items()))\n";
}

// The records as PrintRecordsCode printed them.
inline std::vector<Record> ParseRecords(const std::string& out) {
  std::vector<Record> records;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    pos = end == std::string::npos ? out.size() : end + 1;
    Record record;
    for (std::size_t at = 0; at <= line.size();) {
      std::size_t tab = std::min(line.find('\t', at), line.size());
      std::string pair = line.substr(at, tab - at);
      std::size_t eq = pair.find('=');
      if (eq != std::string::npos) record[pair.substr(0, eq)] = pair.substr(eq + 1);
      at = tab + 1;
    }
    records.push_back(record);
  }
  return records;
}

// Every record of name.dbf as dbfread reads it: the bytes of each field as
// stored, in code page 852 turned into UTF-8.
inline std::vector<Record> ReadTable(const std::filesystem::path& dir, const std::string& name) {
  return ParseRecords(Python(dir, PrintRecordsCode(name)));
}

// One field of the settings record stored as a number.
inline void SetSetting(const std::filesystem::path& dir, const std::string& key, int value) {
  Python(dir, "t = dbf.Table('option.dbf'); t.open(dbf.READ_WRITE)\nwith t[0] as r: r." + key + " = " +
                  std::to_string(value) + "\nt.close()\n");
}

// A code-list file: 36-byte records of the code, the name in 32 bytes of
// room and the deletion flag.
inline std::string CodeList(const std::vector<std::string>& names) {
  std::string bytes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string record(36, ' ');
    record[0] = static_cast<char>(i + 1), record[1] = 0;
    record[2] = static_cast<char>(names[i].size());
    record.replace(3, names[i].size(), names[i]);
    record[35] = 0;
    bytes += record;
  }
  return bytes;
}

// zaluzie.dat holding the reserved record and one chain of the blinds (with
// the entry line that ends every chain) from record 1 on.
inline std::string BlindChain(const std::vector<BlindItem>& blinds) {
  std::string bytes(kBlindItemSize, '\0');
  auto add = [&](BlindItem item) {
    BlindItemBytes b = EncodeBlindItem(item);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  };
  for (std::size_t i = 0; i < blinds.size(); ++i) {
    BlindItem item = blinds[i];
    item.Prev = static_cast<std::int32_t>(i);
    item.Next = static_cast<std::int32_t>(i + 2);
    add(item);
  }
  BlindItem entry;
  entry.Prev = static_cast<std::int32_t>(blinds.size());
  add(entry);
  return bytes;
}

// The record numbers of an order file, the reserved first word left out.
inline std::vector<std::uint16_t> OrderEntries(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint16_t> entries;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    entries.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
  return entries;
}

}  // namespace orders_test

#pragma once
// Working directories for the disk operations: an orders table made by
// python3-dbf, its form, and a blinds file whose chains say whose they are
// (every blind of order i has the height i and the widths 1, 2, ... along
// its chain), so that a check can tell any mix-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "formats/little_endian.h"
#include "lists/blind_items.h"
#include "support/scratch_folder.h"

namespace disk_test {

namespace fs = std::filesystem;

inline constexpr std::size_t kRecord = kBlindItemSize;

// The blinds file being built: record 0 empty, the rest garbage until set.
struct BlindsFile {
  std::vector<BlindItemBytes> records;
  explicit BlindsFile(std::size_t count) : records(count) {
    for (std::size_t i = 0; i < count; ++i) {
      BlindItem junk;
      junk.Deleted = i == 0 ? 0 : 1;
      junk.Width = i == 0 ? 0 : 9000 + static_cast<double>(i);
      records[i] = EncodeBlindItem(junk);
    }
  }
  // Links the records as order's chain, in this order.
  void Chain(int order, const std::vector<int>& at) {
    for (std::size_t k = 0; k < at.size(); ++k) {
      BlindItem b;
      b.Prev = k == 0 ? 0 : at[k - 1];
      b.Next = k + 1 == at.size() ? 0 : at[k + 1];
      b.Width = static_cast<double>(k + 1);
      b.Height = order;
      b.Colour = ShortString::FromBytes("c" + std::to_string(order % 10000));
      records[static_cast<std::size_t>(at[k])] = EncodeBlindItem(b);
    }
  }
  void Write(const fs::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& r : records) out.write(reinterpret_cast<const char*>(r.data()), kRecord);
  }
};

inline std::vector<BlindItemBytes> ReadBlinds(const fs::path& path) {
  std::string bytes = ReadFile(path);
  std::vector<BlindItemBytes> records(bytes.size() / kRecord);
  for (std::size_t i = 0; i < records.size(); ++i)
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i * kRecord, kRecord, records[i].begin());
  return records;
}

inline const char* kOrdersTool = LAMELIO_SOURCE_DIR "/tests/disk/orders_tool.py";

// zakazky.dbf with one order per chain start, ZALUZIA of the given width,
// and its form zakazky.frm.
inline void MakeOrders(const fs::path& dir, const std::vector<int>& chainStarts, int width = 5) {
  fs::path values = dir / "values.txt";
  {
    std::ofstream out(values);
    for (int v : chainStarts) out << v << '\n';
  }
  std::string command = std::string("/usr/bin/python3 '") + kOrdersTool + "' make '" + dir.string() + "' " +
                        std::to_string(width) + " '" + values.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  fs::remove(values);
  WriteFile(dir / "zakazky.frm", " Zakazka $(:CISLO)   $(:MENO)\r\n Zaluzie $(:ZALUZIA)\r\n");
}

// ZALUZIA of every record as python3-dbf's reader sees it.
inline std::vector<int> ChainStartsByDbfread(const fs::path& table) {
  std::string command = std::string("/usr/bin/python3 '") + kOrdersTool + "' dump '" + table.string() + "'";
  std::vector<int> values;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return values;
  char line[64];
  while (fgets(line, sizeof line, pipe)) values.push_back(std::atoi(line));
  pclose(pipe);
  return values;
}

// The raw ZALUZIA bytes of every record, read from the header's layout.
inline std::vector<std::string> RawChainStarts(const fs::path& table) {
  std::string b = ReadFile(table);
  auto u8 = [&](std::size_t at) { return reinterpret_cast<const std::uint8_t*>(b.data()) + at; };
  std::vector<std::string> values;
  if (b.size() < 32) return values;
  std::uint32_t count = DecodeUint32(u8(4));
  std::size_t header = DecodeUint16(u8(8)), length = DecodeUint16(u8(10));
  std::size_t offset = 1, width = 0;
  for (std::size_t d = 32; d + 32 <= header && b[d] != 0x0D; d += 32) {
    std::string name(b.c_str() + d);
    if (name == "ZALUZIA") {
      width = static_cast<unsigned char>(b[d + 16]);
      break;
    }
    offset += static_cast<unsigned char>(b[d + 16]);
  }
  for (std::uint32_t r = 0; r < count && header + (r + 1) * length <= b.size(); ++r)
    values.push_back(b.substr(header + r * length + offset, width));
  return values;
}

// Whether every order's chain holds exactly its own blinds: counts[i] for
// the order of record i + 1, 0 for none. Empty when sound, else what is wrong.
inline std::string CheckChains(const fs::path& dir, const std::vector<int>& counts) {
  std::vector<std::string> starts = RawChainStarts(dir / "zakazky.dbf");
  std::vector<BlindItemBytes> blinds = ReadBlinds(dir / "zaluzie.dat");
  if (starts.size() != counts.size()) return "the table has " + std::to_string(starts.size()) + " orders";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    int order = static_cast<int>(i + 1);
    long cur = std::atol(starts[i].c_str());
    std::string where = "order " + std::to_string(order) + ": ";
    if (counts[i] == 0) {
      if (cur != 0) return where + "has a chain";
      continue;
    }
    std::int32_t prev = 0;
    for (int k = 1; k <= counts[i]; ++k) {
      if (cur <= 0 || static_cast<std::size_t>(cur) >= blinds.size()) return where + "link outside the file";
      BlindItem b = DecodeBlindItem(blinds[static_cast<std::size_t>(cur)]);
      if (b.Height != order || b.Width != k)
        return where + "record " + std::to_string(cur) + " is not its blind " + std::to_string(k);
      if (b.Prev != prev) return where + "record " + std::to_string(cur) + " has a wrong Prev";
      if ((k == counts[i]) != (b.Next == 0)) return where + "chain of the wrong length";
      prev = static_cast<std::int32_t>(cur);
      cur = b.Next;
    }
  }
  return "";
}

}  // namespace disk_test

namespace disk_test {

// The bytes of an orders table, written here for sizes python3-dbf takes
// long to make: the fields an orders table must have, CISLO and MENO, one
// order per chain start (ZALUZIA N(6)), MENO from `names` where given.
inline std::string OrdersTable(const std::vector<int>& starts, const std::vector<std::string>& names = {}) {
  const std::vector<std::pair<std::string, std::pair<char, int>>> fields = {
      {"POR_CIS", {'N', 5}}, {"ZMAZ", {'C', 1}},  {"S", {'C', 1}},       {"SYMC", {'C', 5}},
      {"CISLO", {'N', 5}},   {"MENO", {'C', 12}}, {"ZALUZIA", {'N', 6}}, {"FAX", {'N', 5}}};
  std::size_t length = 1;
  for (const auto& f : fields) length += static_cast<std::size_t>(f.second.second);
  const std::size_t headerLength = 32 * (fields.size() + 1) + 1;
  std::string table(headerLength, '\0');
  table[0] = 3;
  auto bytes = [&](std::size_t at) { return reinterpret_cast<std::uint8_t*>(&table[at]); };
  EncodeUint16(static_cast<std::uint16_t>(starts.size()), bytes(4));
  EncodeUint16(static_cast<std::uint16_t>(headerLength), bytes(8));
  EncodeUint16(static_cast<std::uint16_t>(length), bytes(10));
  for (std::size_t f = 0; f < fields.size(); ++f) {
    table.replace(32 * (f + 1), fields[f].first.size(), fields[f].first);
    table[32 * (f + 1) + 11] = fields[f].second.first;
    table[32 * (f + 1) + 16] = static_cast<char>(fields[f].second.second);
  }
  table[headerLength - 1] = '\r';
  char row[64];
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    const std::string name = i < names.size() ? names[i] : "Zak. " + std::to_string(n);
    std::snprintf(row, sizeof row, " %5d %cS%-4d%5d%-12.12s%6d%5d", n, 'A' + n % 3, n % 97, n, name.c_str(),
                  starts[i], n / 10);
    table.append(row, length);
  }
  return table + '\x1A';
}

// zakazky.dbf and zaluzie.dat of a full installation, made here: `orders`
// orders (the most a table holds is 65,535), each with a chain of four
// blinds spread through a blinds file of `blindRecords` records (every
// chain reaches past record 65,536; the rest are deleted blinds, as the
// blinds window leaves them); and the form.
inline void MakeFullInstallation(const fs::path& dir, int orders, int blindRecords) {
  BlindsFile blinds(static_cast<std::size_t>(blindRecords));
  std::vector<int> starts;
  for (int i = 1; i <= orders; ++i) {
    const std::vector<int> at = {i + 3 * orders, i, i + 2 * orders, i + orders};
    blinds.Chain(i, at);
    starts.push_back(at[0]);
  }
  blinds.Write(dir / "zaluzie.dat");
  std::ofstream(dir / "zakazky.dbf", std::ios::binary | std::ios::trunc) << OrdersTable(starts);
  WriteFile(dir / "zakazky.frm", " Zakazka $(:CISLO)   $(:MENO)\r\n Zaluzie $(:ZALUZIA)\r\n");
}

}  // namespace disk_test

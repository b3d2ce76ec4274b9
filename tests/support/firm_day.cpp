#include "support/firm_day.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

namespace firm_day {

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string FromCp852(const std::string& bytes) {
  fs::path in = fs::temp_directory_path() / ("firm-day-" + std::to_string(getpid()) + ".txt");
  std::ofstream(in, std::ios::binary) << bytes;
  std::string command = "iconv -f CP852 -t UTF-8 '" + in.string() + "'";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  fs::remove(in);
  return out;
}

namespace {

std::int32_t Int32(const unsigned char* b) {
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                   std::uint32_t{b[3]} << 24);
}

// The 6-byte real: exponent byte biased by 129 (0 is zero), 39 bits of
// fraction low byte first, the sign in the top bit of the last byte.
double Real48(const unsigned char* b) {
  if (b[0] == 0) return 0;
  double fraction = 0;
  for (int i = 1; i <= 4; ++i) fraction += std::ldexp(b[i], 8 * (i - 1));
  fraction += std::ldexp(b[5] & 0x7F, 32);
  double value = std::ldexp(1 + std::ldexp(fraction, -39), b[0] - 129);
  return (b[5] & 0x80) ? -value : value;
}

// Built once; removed when the test program ends.
const fs::path& DemoTemplate() {
  static char folder[] = "/tmp/lamelio-firm-day-demo-XXXXXX";
  static pid_t owner = 0;  // children forked by other tests end through exit() too
  static const bool built = [] {
    if (!mkdtemp(folder)) return false;
    owner = getpid();
    std::atexit([] {
      std::error_code ec;
      if (getpid() == owner) fs::remove_all(folder, ec);
    });
    std::string build = std::string("'") + LAMELIO_SOURCE_DIR + "/tools/make-demo.sh' '" + folder + "' >/dev/null";
    return std::system(build.c_str()) == 0;
  }();
  if (!built) ADD_FAILURE() << "the demo installation cannot be built";
  static const fs::path path = folder;
  return path;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

void CopyDemo(const fs::path& dir) {
  fs::copy(DemoTemplate(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void MakeDosFolder(const fs::path& dir) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) entries.push_back(entry.path());
  std::sort(entries.rbegin(), entries.rend());  // files before their folders
  for (const fs::path& path : entries) {
    const std::string name = path.filename().string();
    if (name == "lamelio.map" || name == "disketa" || path.parent_path().filename() == "disketa") continue;
    fs::rename(path, path.parent_path() / Upper(name));
  }
  for (const char* text :
       {"ZAKAZKY.FRM", "OPTION.FRM", "ZOSTAVA.FRM", "KUMUL.FRM", "KUMUL.KUM", "PORADIE.DAT", "HELP.DAT", "FAX.DAT"})
    std::ofstream(dir / text, std::ios::binary | std::ios::app) << '\x1a';
  std::string orders = Bytes(dir / "ZAKAZKY.DBF");
  if (!orders.empty() && orders.back() == '\x1a') orders.pop_back();
  Put(dir / "ZAKAZKY.DBF", orders);
  // An order of the previous day, 30 records backwards, and the settings' one.
  std::string stale(2, '\0'), settings("\0\0\x01\0", 4);
  for (int n = 30; n >= 1; --n) stale += {static_cast<char>(n), '\0'};
  Put(dir / "ZAKAZKY.IND", stale);
  Put(dir / "OPTION.IND", settings);
  // The last archive the old machine packed, still in the folder.
  const std::string pack =
      "cd '" + dir.string() + "' && zip -q ARCHIV.ZIP ZALUZIE.DAT ZAKAZKY.DBF && cp ARCHIV.ZIP ARCHIV.EXE";
  EXPECT_EQ(std::system(pack.c_str()), 0) << pack;
  for (const char* table : {"ZAKAZKY", "OPTION"})
    fs::last_write_time(dir / (std::string(table) + ".IND"),
                        fs::last_write_time(dir / (std::string(table) + ".DBF")) - std::chrono::hours(24));
}

fs::path In(const fs::path& dir, const std::string& relative) {
  fs::path path = dir;
  for (const fs::path& part : fs::path(relative)) {
    fs::path next = path / part;
    std::error_code ec;
    if (!fs::exists(next, ec))
      for (const auto& entry : fs::directory_iterator(path, ec))
        if (Upper(entry.path().filename().string()) == Upper(part.string())) next = entry.path();
    path = next;
  }
  return path;
}

std::string CaseTwins(const fs::path& dir) {
  std::string twins;
  std::map<fs::path, std::map<std::string, std::string>> seen;  // folder, upper-case name, name
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    auto [at, fresh] = seen[entry.path().parent_path()].emplace(Upper(name), name);
    if (!fresh) twins += fs::relative(entry.path().parent_path() / at->second, dir).string() + " and " + name + "\n";
  }
  return twins;
}

namespace {

// The orders table as last read: dbfread is asked again only when the table
// has changed since.
struct OrdersRead {
  fs::path table;
  std::uintmax_t size = 0;
  fs::file_time_type time;
  std::map<std::string, Record> orders;
};
OrdersRead lastOrders;

// The table's size and time now; false when it cannot be looked at.
bool TableNow(const fs::path& dir, OrdersRead& now) {
  std::error_code ec;
  now.table = In(dir, "zakazky.dbf");
  now.size = fs::file_size(now.table, ec);
  if (!ec) now.time = fs::last_write_time(now.table, ec);
  return !ec;
}

// The orders by number, kept for the table as it was looked at in `now`.
std::map<std::string, Record> Remember(OrdersRead now, bool known, std::vector<Record> records) {
  for (Record& r : records) now.orders[Trim(r["POR_CIS"])] = r;
  if (known) lastOrders = now;
  return now.orders;
}

}  // namespace

std::map<std::string, Record> Orders(const fs::path& dir) {
  OrdersRead now;
  const bool known = TableNow(dir, now);
  if (known && now.table == lastOrders.table && now.size == lastOrders.size && now.time == lastOrders.time)
    return lastOrders.orders;
  return Remember(now, known, orders_test::ReadTable(dir, "zakazky"));
}

std::map<std::string, std::vector<std::string>> BlindsOfOrders(const fs::path& dir, std::string& fault) {
  const std::string file = Bytes(In(dir, "zaluzie.dat"));
  const std::size_t count = file.size() / 27;
  auto record = [&](std::int32_t i) { return reinterpret_cast<const unsigned char*>(file.data()) + 27 * i; };
  std::map<std::string, std::vector<std::string>> out;
  std::set<std::int32_t> taken;
  for (auto& [number, order] : Orders(dir)) {
    std::int32_t head = std::atoi(order["ZALUZIA"].c_str()), prev = 0;
    std::vector<std::string>& items = out[number];
    for (std::int32_t at = head; at != 0;) {
      if (at < 0 || static_cast<std::size_t>(at) >= count) {
        fault += "order " + number + " links to record " + std::to_string(at) + " beyond the file\n";
        break;
      }
      if (!taken.insert(at).second) {
        fault += "record " + std::to_string(at) + " is reached twice (order " + number + ")\n";
        break;
      }
      const unsigned char* b = record(at);
      if (Int32(b) != prev) fault += "record " + std::to_string(at) + " of order " + number + " links back wrongly\n";
      if (b[26] != 0) fault += "record " + std::to_string(at) + " of order " + number + " is marked deleted\n";
      std::int32_t next = Int32(b + 4);
      if (next == 0) break;  // the chain's last record is its entry line
      std::string colour(reinterpret_cast<const char*>(b + 21), std::min<std::size_t>(b[20], 5));
      char text[96];
      std::snprintf(text, sizeof text, "%.2f x %.2f %s", Real48(b + 8), Real48(b + 14), Trim(colour).c_str());
      items.push_back(text);
      prev = at;
      at = next;
    }
  }
  return out;
}

Snapshot Take(const fs::path& dir) {
  Snapshot s;
  s.orders = Orders(dir);
  std::string fault;
  s.blinds = BlindsOfOrders(dir, fault);
  EXPECT_EQ(fault, "");
  return s;
}

std::vector<std::string> TextLines(const fs::path& path) {
  std::string bytes = Bytes(path);
  bytes.resize(std::min(bytes.find('\x1a'), bytes.size()));  // a DOS text ends at its end mark
  std::string text = FromCp852(bytes);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = it->path().filename().string(), upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool temporary = name.front() == '.';
    for (const char* end : {".$$$", ".$$1", ".$$2"})
      temporary |= upper.size() >= 4 && upper.compare(upper.size() - 4, 4, end) == 0;
    // The packer's new archive while it is written: ARCHIVE.zip.XXXXXX.
    std::size_t zip = upper.rfind(".ZIP.");
    temporary |= zip != std::string::npos && zip + 11 == upper.size();
    if (temporary) found.push_back(fs::relative(it->path(), dir).string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string Consistency(const fs::path& dir) {
  std::string fault;
  std::error_code ec;
  // One call checks every table and reads the orders for the checks below.
  OrdersRead now;
  const bool known = TableNow(dir, now);
  std::string script =
      "import glob\n"
      "bad = False\n"
      "for name in sorted(glob.glob('*.[dD][bB][fF]')):\n"
      "    try: list(dbfread.DBF(name, raw=True))\n"
      "    except Exception as e: print(name, 'does not open:', e); bad = True\n"
      "print('---')\n"
      "if not bad:\n";
  // The orders are read in that block, only when every table opened.
  script += "    ";
  for (char c : orders_test::PrintRecordsCode("zakazky")) script += c == '\n' ? "\n    " : std::string(1, c);
  const std::string out = orders_test::Python(dir, script + "\n");
  const std::size_t end = out.find("---\n");
  fault += out.substr(0, end);
  if (end != std::string::npos && fault.empty()) Remember(now, known, orders_test::ParseRecords(out.substr(end + 4)));
  BlindsOfOrders(dir, fault);
  if (fs::exists(In(dir, "fax.dat"))) {
    // One text line: the highest FAX number used so far. A new FAX numbers
    // the orders first and raises the counter only once its sheet is made,
    // so a run cut off in between leaves the counter one behind; the next
    // new FAX then takes that number again and so covers those orders.
    const int last = std::atoi(Bytes(In(dir, "fax.dat")).c_str());
    for (auto& [number, order] : Orders(dir))
      if (std::atoi(order["FAX"].c_str()) > last + 1)
        fault += "order " + number + " carries FAX " + Trim(order["FAX"]) + " beyond fax.dat's " +
                 std::to_string(last) + "\n";
  }
  return fault;
}

void OthersUnchanged(const fs::path& dir, const Snapshot& before, const std::set<std::string>& changed) {
  Snapshot now = Take(dir);
  for (auto& [number, order] : before.orders) {
    if (changed.count(number)) continue;
    EXPECT_EQ(now.orders[number], order) << "order " << number;
    EXPECT_EQ(now.blinds[number], before.blinds.at(number)) << "blinds of order " << number;
  }
}

}  // namespace firm_day

/*
 * Checks an installation in the working directory and gathers what it finds as Slovak text in one
 * CheckResult. CheckInstallation makes a Folder over that result, and the checks read files and
 * add findings through it. The tables come first: each that can be used is kept in memory with its
 * order file compared against it. The option table is then applied to the global Settings, which
 * name the orders table and the templates, so the checks of orders, blinds and FAX numbers have to
 * follow it. Code lists and output folders depend on neither. A damaged file ends its own check,
 * not the whole run.
 */
#include "lamelio-check-installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "config/settings_record.h"
#include "files/dos_path.h"
#include "files/whole_file.h"
#include "formats/convert.h"
#include "formats/dbf_layout.h"
#include "formats/little_endian.h"
#include "forms/form_template.h"
#include "orders/order_table_fields.h"
#include "table/table.h"
#include "text/cp852.h"

namespace fs = std::filesystem;

namespace {

// The record begins with two 32-bit links, back at byte 0 and forward at byte 4; its last byte,
// 26, decides whether an unreached record is reported.
constexpr std::size_t kBlindRecord = 27;
constexpr std::size_t kCodeListRecord = 36;
constexpr std::size_t kPlaceRecord = 67;
// The counters run on past this limit, so that one closing line can say how many more there were:
// 50 bad positions give 20 lines and "30 more".
constexpr std::size_t kMostLinesPerFile = 20;  // a file damaged all through gives no endless list

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes from 128 up.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The files of the installation as read once; the check reads nothing twice.
class Folder {
 public:
  // Keeps a reference, so the result has to outlive the Folder.
  explicit Folder(CheckResult& result) : result_(result) {}

  // The name on disk of a DOS name, found without regard to letter case;
  // the name as written when it stands for nothing in the folder (a name
  // that leads out of it is never looked up).
  std::string DiskName(const std::string& dosName) const {
    auto path = ResolveDosName(dosName);
    return path ? path->string() : dosName;
  }
  bool Exists(const std::string& dosName) const {
    auto path = ResolveDosName(dosName);
    // The error_code overload makes a failed query count as "not there" instead of throwing.
    std::error_code ec;
    return path && fs::exists(*path, ec);
  }
  // The whole file; nothing when it is missing (or unreadable, which is noted).
  std::optional<std::vector<std::uint8_t>> Read(const std::string& dosName) {
    auto path = ResolveDosName(dosName);
    if (!path) return std::nullopt;
    const std::string name = path->string();
    std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(*path);
    if (!bytes) {
      // errno still tells why ReadWholeFile failed. A missing file is passed over in silence here,
      // since whether that matters differs by file: an order file may be absent, a list may not.
      // Callers that care ask Exists afterwards, which keeps an unreadable file from being
      // reported as missing too.
      if (errno == EISDIR) result_.unreadable.push_back(name + ": nie je súbor");
      else if (errno != ENOENT) result_.unreadable.push_back(name + ": " + std::strerror(errno));
      return std::nullopt;
    }
    // Counts successful reads, so missing and unreadable files are left out.
    ++result_.filesChecked;
    return bytes;
  }
  // The table files (.dbf in any letter case), by name without extension.
  std::vector<std::string> Tables() const {
    std::vector<std::string> tables;
    std::error_code ec;
    // Both the opening and the stepping report through ec, so an unreadable folder ends the loop
    // with the names found so far instead of an exception.
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      // The length has to exceed 4, so a file called just ".dbf" is no table.
      if (name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".DBF")
        tables.push_back(name.substr(0, name.size() - 4));
    }
    // The order of directory entries is unspecified; sorting gives the findings a stable order and
    // settles which of two names differing in letter case comes first.
    std::sort(tables.begin(), tables.end());
    return tables;
  }

  // Takes the DOS name and stores the name on disk, so callers can pass names in their own
  // spelling. An empty record means the finding concerns the file as a whole.
  void Find(Finding::Kind kind, const std::string& dosName, const std::string& record, const std::string& text) {
    result_.findings.push_back({kind, DiskName(dosName), record, text});
  }

 private:
  CheckResult& result_;
};

std::string Record(const char* word, std::size_t n) { return std::string(word) + " " + std::to_string(n); }

// ---------------------------------------------------------------- tables

struct Field {
  std::string name;
  std::uint8_t type = 0;
  std::size_t offset = 0, length = 0;  // offset within the record, after the deletion flag
};

// A table file read for the check, its records bounded by what is there.
struct Table {
  std::string name;  // without extension
  std::vector<std::uint8_t> bytes;
  dbf::RecordLayout layout;
  // Whole records found in the file by CheckTable, not the header's count; loops over records are
  // bounded by this.
  std::size_t records = 0;
  std::vector<Field> fields;
  dbf::Header header;

  // Compares with regard to letter case and gives the first match when a name occurs twice. The
  // pointer leads into fields and holds as long as that vector is left alone.
  const Field* FieldNamed(std::string_view field) const {
    for (const Field& f : fields)
      if (f.name == field) return &f;
    return nullptr;
  }
  // The field's bytes in record r (from 1).
  ShortString Value(std::size_t r, const Field& f) const {
    // The caller keeps r within 1..records, as nothing is checked here. The length is capped at
    // 255, the most a ShortString can hold with its one length byte.
    std::size_t at = static_cast<std::size_t>(layout.RecordOffset(r)) + f.offset;
    return ShortString::FromBytes(
        std::string_view(reinterpret_cast<const char*>(bytes.data()) + at, std::min<std::size_t>(f.length, 255)));
  }
};

// The table as the program would open it, with a finding for every way its
// header disagrees with its size and its field descriptors; nothing when
// the program could not use it at all.
std::optional<Table> CheckTable(Folder& folder, const std::string& name) {
  const std::string file = name + ".dbf";
  auto bytes = folder.Read(file);
  if (!bytes) return std::nullopt;
  // The decoder gets just the start of the file, and the full size separately to compare the
  // header with.
  std::vector<std::uint8_t> head(
      bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(std::min(bytes->size(), dbf::kHeaderBytesToCheck)));
  dbf::Header header;
  if (auto problem = dbf::DecodeHeader(head, bytes->size(), header)) {
    folder.Find(Finding::Kind::kTable, file, "", "tabuľka sa nedá otvoriť: " + cp852::ToUtf8(problem->c_str()));
    return std::nullopt;
  }
  Table t;
  t.name = name;
  t.layout = header.Layout;
  t.header = header;
  // The header's own count, kept apart from the count the file size bears out.
  const std::size_t claimed = header.RecordCount;
  std::set<std::string> names;
  for (int i = 1; i <= header.FieldCount; ++i) {
    // Field descriptors are numbered from 1, so i serves both as the index and as the number in
    // the finding.
    const FieldDescriptor& d = header.Fields[static_cast<std::size_t>(i)];
    Field f{d.Name().str(), d.Type(), dbf::FieldOffset(header.Fields, i), d.Length()};
    const std::string where = Record("pole", static_cast<std::size_t>(i));
    // A nameless field never enters the set, so several of them are not also reported as
    // duplicates of one another. Findings here do not stop the loop: the field is still added
    // below, which keeps the list complete.
    if (f.name.empty()) folder.Find(Finding::Kind::kTable, file, where, "pole nemá meno");
    else if (!names.insert(f.name).second)
      folder.Find(Finding::Kind::kTable, file, where, "pole " + f.name + " je v tabuľke dvakrát");
    if (f.length == 0) folder.Find(Finding::Kind::kTable, file, where, "pole " + f.name + " má šírku 0");
    t.fields.push_back(f);
  }
  // The 1 is the deletion flag in front of the fields: fields of 20 bytes in all need a record
  // length of 21. The finding takes it off again on both sides and speaks of field bytes alone.
  const std::size_t offset = 1 + dbf::FieldBytes(header.Fields, header.FieldCount);
  const std::size_t recordLength = t.layout.recordLength;
  if (offset != recordLength)
    folder.Find(
        Finding::Kind::kTable, file, "",
        "polia zaberajú " + std::to_string(offset - 1) + " bajtov, veta ich má " + std::to_string(recordLength - 1));
  // With length 0 there are no records to tell apart, so the table is given up before its end is
  // looked for.
  if (recordLength == 0) {
    folder.Find(Finding::Kind::kTable, file, "", "hlavička uvádza dĺžku vety 0");
    return std::nullopt;
  }
  // The records as the program takes them, and what its first write does.
  const dbf::TableEnd end =
      dbf::FindTableEnd(t.layout, claimed, bytes->size(), [&](std::uint64_t at, std::size_t count) {
        // Start and count are both clamped to the file: in 100 bytes, a request for 32 at 90 gives
        // 10 bytes, and one at 120 gives none.
        const auto from = bytes->begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(at, bytes->size()));
        return std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                          count, static_cast<std::size_t>(bytes->end() - from))));
      });
  t.records = end.records;
  // Either the header promises more than is there (10 claimed, 7 whole), or whole records follow
  // the claimed ones. A torn tail can come with either, so it is tested separately below.
  if (claimed > end.records)
    folder.Find(Finding::Kind::kTableEnd, file, "",
                "hlavička uvádza " + std::to_string(claimed) + " viet, súbor má len " + std::to_string(end.records) +
                    " celých viet (program hlavičku opraví)");
  else if (end.takenIn > 0)
    folder.Find(Finding::Kind::kTableEnd, file, "",
                "hlavička uvádza " + std::to_string(claimed) + " viet, za nimi sú ďalšie " +
                    std::to_string(end.takenIn) + " celé vety (program ich prijme)");
  // The tail runs from where the next record would start to the end of the file: if that start is
  // byte 350 and the file has 370, 20 bytes are torn.
  if (end.tornTail)
    folder.Find(Finding::Kind::kTableEnd, file, "",
                "za vetou " + std::to_string(end.records) + " je " +
                    std::to_string(bytes->size() - t.layout.RecordOffset(end.records + 1)) +
                    " bajtov neúplnej vety (program ich odreže)");
  // The bytes move into the table last, because the size is still needed for the findings above;
  // after this, Value reads from the table's own copy.
  t.bytes = std::move(*bytes);
  return t;
}

// The table's order file, when there is one, against the table.
void CheckOrderFile(Folder& folder, const Table& t) {
  const std::string file = t.name + ".ind";
  auto bytes = folder.Read(file);
  if (!bytes) return;  // a missing order file is built by the program
  if (bytes->size() % 2 != 0)
    folder.Find(Finding::Kind::kOrderFile, file, "",
                "indexový súbor má nepárnu dĺžku " + std::to_string(bytes->size()));
  // The first two bytes are not a position, so 8 bytes hold 3 positions, at offsets 2, 4 and 6.
  // The test keeps the unsigned subtraction from wrapping for an empty file, and the division
  // drops an odd last byte, so the loop below stays within the data.
  const std::size_t positions = bytes->size() / 2 > 0 ? bytes->size() / 2 - 1 : 0;
  if (positions == 0 && t.records > 0)
    folder.Find(Finding::Kind::kOrderFile, file, "",
                "indexový súbor nemá žiadnu pozíciu, tabuľka má " + std::to_string(t.records) + " viet");
  std::size_t lines = 0;
  for (std::size_t p = 1; p <= positions; ++p) {
    std::size_t r = DecodeUint16(&(*bytes)[2 * p]);
    if (r <= t.records) continue;
    if (++lines <= kMostLinesPerFile)
      folder.Find(Finding::Kind::kOrderFile, file, Record("pozícia", p),
                  "ukazuje na vetu " + std::to_string(r) + ", tabuľka má " + std::to_string(t.records) + " viet");
  }
  if (lines > kMostLinesPerFile)
    folder.Find(Finding::Kind::kOrderFile, file, "",
                "a ďalších " + std::to_string(lines - kMostLinesPerFile) + " pozícií mimo tabuľky");
}

// The fields the program works with and those its form shows: a table
// without them (another table under the orders' name) is no orders table.
void CheckOrderFields(Folder& folder, const Table& orders) {
  const std::vector<ShortString> formFields = FormFieldNames(Settings.ZALU_FOR);
  const std::string file = orders.name + ".dbf";
  std::string notOnTable;  // the form's fields, on one line
  // A wanted type of 0 marks a field known just from the form, with no type to compare, so such
  // names are collected into one finding. Otherwise a found type of 0 means the table lacks the
  // field, and anything else is a field of the wrong type.
  for (const UnfitOrderField& unfit : UnfitOrderFields(orders.header, formFields)) {
    const std::string name = cp852::ToUtf8(unfit.wanted.name);
    if (unfit.wanted.type == 0) notOnTable += (notOnTable.empty() ? "" : ", ") + name;
    else if (unfit.foundType == 0)
      folder.Find(Finding::Kind::kTable, file, "", "chýba pole zákaziek " + name + " (typ " + char(unfit.wanted.type) + ")");
    else
      folder.Find(Finding::Kind::kTable, file, "",
                  "pole " + name + " má typ " + char(unfit.foundType) + ", program potrebuje " + char(unfit.wanted.type));
  }
  if (!notOnTable.empty())
    folder.Find(Finding::Kind::kTable, file, "",
                "formulár " + folder.DiskName((Settings.ZALU_FOR + ".frm"_cp).str()) + " ukazuje polia, ktoré tabuľka nemá: " + notOnTable);
}

// ---------------------------------------------------------------- blinds

// Every order's chain walked as the redefinition copies it (orders in
// record-number order, a record taken at most once): where it would cut a
// chain, and the records it would drop because no order reaches them.
void CheckBlinds(Folder& folder, const Table& orders) {
  // Without the field that holds the chain starts there is nothing to follow.
  const Field* start = orders.FieldNamed("ZALUZIA");
  if (!start) return;
  const std::string file = "zaluzie.dat", table = orders.name + ".dbf";
  auto bytes = folder.Read(file);
  if (!bytes) {
    if (!folder.Exists(file)) folder.Find(Finding::Kind::kMissingFile, file, "", "súbor žalúzií chýba");
    return;
  }
  if (bytes->size() % kBlindRecord != 0)
    folder.Find(Finding::Kind::kBlinds, file, "",
                "dĺžka " + std::to_string(bytes->size()) + " nie je násobkom 27 bajtov (neúplný posledný záznam)");
  // An incomplete last record is left out, so links into it count as outside the file.
  const std::size_t records = bytes->size() / kBlindRecord;
  auto at = [&](std::size_t i) { return bytes->data() + kBlindRecord * i; };
  // 0 can stand for "not reached" because order records are numbered from 1.
  std::vector<std::size_t> owner(records, 0);  // the order record that reached it
  std::size_t lines = 0;
  auto find = [&](const std::string& f, const std::string& where, const std::string& text) {
    if (++lines <= kMostLinesPerFile) folder.Find(Finding::Kind::kBlinds, f, where, text);
  };
  for (std::size_t r = 1; r <= orders.records; ++r) {
    const std::int32_t first = TextToLong(orders.Value(r, *start));
    const std::string order = Record("veta", r);
    // 0 means the order has no blinds. Record 0 is thus never part of a chain, and valid links run
    // from 1 to records - 1: with 5 records, 1 to 4.
    if (first == 0) continue;
    if (first < 0 || static_cast<std::size_t>(first) >= records) {
      find(table, order, "začiatok žalúzií " + std::to_string(first) + " leží mimo súboru zaluzie.dat");
      continue;
    }
    std::size_t cur = static_cast<std::size_t>(first), prev = 0;
    // An earlier order already took this record, so the chain is not walked a second time and the
    // first owner stays.
    if (owner[cur] != 0) {
      find(table, order,
           "žalúzie začínajú v zázname " + std::to_string(cur) + " zákazky vo vete " + std::to_string(owner[cur]));
      continue;
    }
    // Each round claims a record that had no owner, and the walk stops at one that has, so it ends
    // even when the links form a circle.
    for (;;) {
      owner[cur] = r;
      const std::uint8_t* b = at(cur);
      // The first record has to link back to 0, later ones to the record before. A wrong back link
      // is reported, but the walk goes on, since it follows the forward links alone. A negative
      // link becomes a huge unsigned number and cannot match.
      if (static_cast<std::size_t>(DecodeInt32(b)) != prev)
        find(file, Record("záznam", cur),
             "spätný odkaz " + std::to_string(DecodeInt32(b)) + ", predchádza mu záznam " + std::to_string(prev) +
                 " (zákazka vo vete " + std::to_string(r) + ")");
      const std::int32_t next = DecodeInt32(b + 4);
      if (next == 0) break;
      const std::string from =
          "reťazec zákazky vo vete " + std::to_string(r) + " ukazuje na záznam " + std::to_string(next);
      if (next < 1 || static_cast<std::size_t>(next) >= records) {
        find(file, Record("záznam", cur), from + " mimo súboru");
        break;
      }
      // An owner equal to r means the chain has come back to itself: with 3 → 7 → 3, record 7
      // points to 3, which this order already holds. Another owner means two orders' chains run
      // together.
      const std::size_t taken = owner[static_cast<std::size_t>(next)];
      if (taken == r) {
        find(file, Record("záznam", cur), from + ", ktorý už prešiel (slučka)");
        break;
      }
      if (taken != 0) {
        find(file, Record("záznam", cur), from + ", ktorý patrí zákazke vo vete " + std::to_string(taken));
        break;
      }
      prev = cur;
      cur = static_cast<std::size_t>(next);
    }
  }
  // Has to wait until the chains of all orders are walked. Records behind a cut in a chain turn up
  // here as well, unless another order reaches them, so one broken link can give many findings. A
  // nonzero last byte exempts a record.
  for (std::size_t i = 1; i < records; ++i)
    if (owner[i] == 0 && at(i)[26] == 0) find(file, Record("záznam", i), "záznam nepatrí žiadnej zákazke");
  if (lines > kMostLinesPerFile)
    folder.Find(Finding::Kind::kBlinds, file, "",
                "a ďalších " + std::to_string(lines - kMostLinesPerFile) + " nálezov");
}

// ---------------------------------------------------------------- lists

struct ListLayout {
  std::size_t recordSize;
  // The room counts the text alone, without its length byte: {2, 32} covers bytes 2 to 34.
  std::vector<std::pair<std::size_t, std::size_t>> texts;  // offset of the length byte, room
  std::size_t deleted;                                     // offset of the deletion mark
  // Inclusive; the upper limit of 999 is the same for both kinds of list and stands in CheckList.
  int lowestCode;
};

// Checks a list of fixed-size records that start with a 16-bit code, the rest being placed by the
// layout. The offsets in the layout have to lie within recordSize, because they are used
// unchecked.
void CheckList(Folder& folder, const std::string& file, const ListLayout& layout) {
  auto bytes = folder.Read(file);
  if (!bytes) {
    if (!folder.Exists(file)) folder.Find(Finding::Kind::kMissingFile, file, "", "súbor chýba");
    return;
  }
  if (bytes->size() % layout.recordSize != 0)
    folder.Find(Finding::Kind::kList, file, "",
                "dĺžka " + std::to_string(bytes->size()) + " nie je násobkom " + std::to_string(layout.recordSize) +
                    " bajtov (neúplný posledný záznam)");
  std::map<int, std::size_t> codes;
  std::size_t lines = 0;
  auto find = [&](std::size_t i, const std::string& text) {
    if (++lines <= kMostLinesPerFile) folder.Find(Finding::Kind::kList, file, Record("záznam", i), text);
  };
  // Records count from 1 in the findings and from 0 in the file, hence the i - 1 below. The
  // condition admits whole records only.
  for (std::size_t i = 1; i * layout.recordSize <= bytes->size(); ++i) {
    const std::uint8_t* b = bytes->data() + layout.recordSize * (i - 1);
    const int code = DecodeInt16(b);
    if (b[layout.deleted] > 1) find(i, "značka zmazania " + std::to_string(b[layout.deleted]) + " nie je 0 ani 1");
    // A code out of range is not remembered, so it is never called a duplicate as well. emplace
    // keeps the first holder: if records 2, 5 and 9 share code 14, both 5 and 9 are reported
    // against 2. Records marked deleted take part too.
    if (code < layout.lowestCode || code > 999) find(i, "kód " + std::to_string(code) + " je mimo rozsahu");
    else if (auto [it, fresh] = codes.emplace(code, i); !fresh)
      find(i, "kód " + std::to_string(code) + " má aj záznam " + std::to_string(it->second));
    // A length byte above the room would make the text run into the bytes that follow it.
    for (auto [offset, room] : layout.texts)
      if (b[offset] > room)
        find(i, "text má dĺžku " + std::to_string(b[offset]) + ", miesta je na " + std::to_string(room));
  }
  if (lines > kMostLinesPerFile)
    folder.Find(Finding::Kind::kList, file, "", "a ďalších " + std::to_string(lines - kMostLinesPerFile) + " nálezov");
}

// ---------------------------------------------------------------- FAX counter

void CheckFaxCounter(Folder& folder, const Table& orders, std::int32_t& highest) {
  // Raises highest to the largest FAX number among the orders, even when the counter file is
  // missing; where keeps the first record that holds it.
  const Field* fax = orders.FieldNamed("FAX");
  if (!fax) return;
  std::size_t where = 0;
  for (std::size_t r = 1; r <= orders.records; ++r) {
    std::int32_t n = TextToLong(orders.Value(r, *fax));
    if (n > highest) highest = n, where = r;
  }
  const std::string file = "fax.dat";
  auto bytes = folder.Read(file);
  // A missing counter is a finding only once some order has a number.
  if (!bytes) {
    if (highest > 0 && !folder.Exists(file))
      folder.Find(Finding::Kind::kFaxCounter, file, "",
                  "súbor chýba, zákazka vo vete " + std::to_string(where) + " má FAX " + std::to_string(highest));
    return;
  }
  std::string line(bytes->begin(), bytes->end());
  // Cuts the text at the first line end or at 0x1A, the DOS end-of-file mark: "1234\r\n" becomes
  // "1234". When none occurs, find_first_of gives npos and min keeps the full length.
  line.resize(std::min(line.find_first_of("\r\n\x1a"), line.size()));
  const std::int32_t counter = TextToLong(ShortString::FromBytes(line));
  // Equality is fine: the counter holds the last number given out, not the next one.
  if (counter < highest)
    folder.Find(Finding::Kind::kFaxCounter, file, "",
                "posledné číslo FAXu je " + std::to_string(counter) + ", zákazka vo vete " + std::to_string(where) +
                    " má FAX " + std::to_string(highest));
}

// ---------------------------------------------------------------- settings

// The settings record, as the program applies it at start-up; the names of
// the orders table and the templates then stand in Settings.
// False when there is no settings record the program could start with.
bool CheckSettings(Folder& folder, const Table* option) {
  const std::string file = "option.dbf";
  if (!option) {
    if (!folder.Exists(file))
      folder.Find(Finding::Kind::kMissingFile, file, "", "súbor nastavení chýba, program bez neho nezačne");
    return false;
  }
  if (option->records == 0) folder.Find(Finding::Kind::kSettings, file, "", "tabuľka nastavení nemá žiadnu vetu");
  // The callback does two jobs: it supplies the text of a setting from record 1 and reports a
  // field the table lacks. An empty table was reported once above, so it adds no finding per
  // setting.
  auto fellBack = ApplySettingTexts([&](std::string_view key) -> std::optional<ShortString> {
    const Field* f = option->FieldNamed(key);
    if (!f) {
      folder.Find(Finding::Kind::kSettings, file, "", "nastavenie " + std::string(key) + " v tabuľke chýba");
      return std::nullopt;
    }
    if (option->records == 0) return std::nullopt;
    return option->Value(1, *f);
  });
  // Settings that fell back because the field or the record is missing are already reported; what
  // remains are values that were there but could not be used.
  for (std::string_view key : fellBack)
    if (option->FieldNamed(key) && option->records > 0)
      folder.Find(Finding::Kind::kSettings, file, "veta 1",
                  "nastavenie " + std::string(key) + " má nepoužiteľnú hodnotu \"" +
                      cp852::ToUtf8(option->Value(1, *option->FieldNamed(key)).view()) + "\", platí náhradná");
  return true;
}

// Needs the Settings as CheckSettings left them. The names are in code page 852 and are converted
// just for the findings, while the lookup uses the original bytes.
void CheckTemplates(Folder& folder) {
  auto name = [](const ShortString& s) { return std::string(s.view()); };
  const std::vector<std::pair<std::string, std::string>> named = {{name(Settings.ZALU_FOR) + ".dbf", "ZALU_FOR"},
                                                                  {name(Settings.ZALU_FOR) + ".frm", "ZALU_FOR"},
                                                                  {name(Settings.ZOST_FOR) + ".frm", "ZOST_FOR"},
                                                                  {name(Settings.KUMU_FOR) + ".frm", "KUMU_FOR"},
                                                                  {name(Settings.PORADIE), "PORADIE"}};
  for (const auto& [file, key] : named) {
    struct stat st {};
    const std::string disk = folder.DiskName(file);
    // The order of the tests matters: a name that leads out of the folder is reported as such and
    // its file is not examined. A folder or device under the name counts as missing, and
    // readability is asked only of a regular file.
    if (NameLeavesItsFolder(file))
      folder.Find(Finding::Kind::kSettings, "option.dbf", "veta 1",
                  "nastavenie " + key + " menuje súbor " + cp852::ToUtf8(file) + " mimo priečinka");
    else if (!folder.Exists(file) || stat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      folder.Find(Finding::Kind::kSettings, "option.dbf", "veta 1",
                  "nastavenie " + key + " menuje súbor " + cp852::ToUtf8(file) + ", ktorý chýba");
    else if (access(disk.c_str(), R_OK) != 0)
      folder.Find(Finding::Kind::kSettings, "option.dbf", "veta 1",
                  "nastavenie " + key + " menuje súbor " + cp852::ToUtf8(file) + ", ktorý sa nedá čítať");
  }
}

// Creating a file in a folder takes both write and search permission, hence the two flags. A plain
// file under one of these names is reported as a missing folder.
void CheckOutputFolders(Folder& folder) {
  for (const char* name : {"zostavy", "faxy", "mzdy"}) {
    const std::string disk = folder.DiskName(name);
    std::error_code ec;
    if (!fs::is_directory(disk, ec)) folder.Find(Finding::Kind::kFolder, name, "", "výstupný priečinok chýba");
    else if (access(disk.c_str(), W_OK | X_OK) != 0)
      folder.Find(Finding::Kind::kFolder, disk, "", "do výstupného priečinka sa nedá zapisovať");
  }
}

}  // namespace

CheckResult CheckInstallation() {
  CheckResult result;
  Folder folder(result);
  // Upper-case keys let a setting name its table in any letter case.
  std::map<std::string, Table> tables;  // by the name in upper case
  for (const std::string& name : folder.Tables()) {
    std::optional<Table> table = CheckTable(folder, name);
    if (!table) continue;
    CheckOrderFile(folder, *table);
    // The table is moved away here, so its order file has to be checked before. If two names
    // differ only in case, emplace keeps the first in sorted order, ZALU before zalu.
    tables.emplace(Upper(name), std::move(*table));
  }
  // The pointers stay valid because nothing is added to the map from here on.
  auto table = [&](const std::string& name) -> const Table* {
    auto it = tables.find(Upper(name));
    return it == tables.end() ? nullptr : &it->second;
  };
  if (CheckSettings(folder, table("option"))) CheckTemplates(folder);
  // The name is read from Settings after CheckSettings has run. When no usable table bears it, the
  // three checks of orders are skipped.
  if (auto orders = table(std::string(Settings.ZALU_FOR.view()))) {
    CheckOrderFields(folder, *orders);
    CheckBlinds(folder, *orders);
    CheckFaxCounter(folder, *orders, result.highestFaxNumber);
  }
  // The text's length byte is at 2 and its 32 characters at 3 to 34, which puts the mark at 35,
  // the last of 36 bytes. Codes start at 1.
  const ListLayout people{kCodeListRecord, {{2, 32}}, 35, 1};
  for (const char* list : {"dealer", "merac", "montaz"}) CheckList(folder, list, people);
  // Two texts of 30 characters, at 3 to 32 and 36 to 65, with the mark at 66, the last of 67
  // bytes. Bytes 33 and 34 are not examined, and code 0 is allowed here.
  const ListLayout places{kPlaceRecord, {{2, 30}, {35, 30}}, 66, 0};
  for (const char* list : {"miesto", "mesto", "kraj"}) CheckList(folder, list, places);
  CheckOutputFolders(folder);
  return result;
}

// Gives "zaluzie.dat, záznam 5: ..." for a finding on a record and "fax.dat: ..." for one on the
// whole file.
std::string FindingLine(const Finding& f) { return f.file + (f.record.empty() ? "" : ", " + f.record) + ": " + f.text; }

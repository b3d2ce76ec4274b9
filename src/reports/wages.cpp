#include "reports/wages.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "files/disk_message.h"
#include "files/dos_path.h"
#include "files/storage.h"
#include "formats/convert.h"
#include "formats/length_prefixed_text.h"
#include "formats/little_endian.h"
#include "formats/real6.h"
#include "forms/form_template.h"
#include "lists/code_list_picker.h"
#include "process/shell_command.h"
#include "reports/report_page.h"
#include "reports/viewer.h"
#include "table/record_access.h"
#include "table/table.h"
#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/window.h"

namespace {

constexpr std::size_t kNameRoom = 32;
// Codes are signed 16-bit, so no person is found past this record.
constexpr int kLastWageRecord = 32767;
constexpr int kStatementWidth = 68;

// What a role is paid for: the order fields of its person codes, each with
// its amount field.
struct FieldPair {
  const char* code;
  const char* amount;
};

struct Role {
  ShortString name;       // in capitals: the code list and the work file
  ShortString title;      // of the statement
  ShortString listTitle;  // of the code-list picker
  std::vector<FieldPair> pairs;
};

Role RoleFor(const ShortString& role) {
  Role r;
  r.name = role;
  for (std::size_t i = 0; i < r.name.size(); ++i)
    if (r.name[i] >= 'a' && r.name[i] <= 'z') r.name[i] = static_cast<std::uint8_t>(r.name[i] - 'a' + 'A');
  if (r.name == "DEALER"_cp) {
    r.title = "Dealerské mzdy RIDO "_cp;
    r.listTitle = "Dealeri   "_cp;
    r.pairs = {{"DEALER", "NAKL_D"}};
  } else if (r.name == "MERAC"_cp) {
    r.title = "Meračské mzdy RIDO "_cp;
    r.listTitle = "Merači    "_cp;
    r.pairs = {{"MERAC", "NAKL_M"}};
  } else if (r.name == "MONTAZ"_cp) {
    r.title = "Montážnické mzdy RIDO "_cp;
    r.listTitle = "Montážnici"_cp;
    r.pairs = {{"M1", "NAKL_M1"}, {"M2", "NAKL_M2"}, {"M3", "NAKL_M3"}};
  }
  return r;
}

// Amounts are kept as the work file keeps them: every sum rounded to the
// 6-byte real.
double AsStoredReal(double value) { return DecodeReal6(EncodeReal6(value).data()); }

void ShowDiskMessage() { ShowMessage(shared_text::DiskWriteError(), message_mode::kStand); }

// Writes bytes as the whole file; false when any of it did not get there.
bool WriteWholeFile(const ShortString& dosName, const std::vector<std::uint8_t>& bytes) {
  std::optional<std::filesystem::path> path = ResolveDosName(dosName);
  if (!path) return false;
  int fd = storage::OpenWorkFile(*path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  bool ok = storage::WriteAll(fd, bytes.data(), bytes.size());
  return storage::Close(fd) && ok;
}

// The entries of a code-list file, at most kLastWageRecord of them; nothing
// when the file cannot be read.
std::optional<std::vector<CodeListEntry>> ReadCodeList(const ShortString& dosName) {
  std::optional<std::filesystem::path> path = ResolveDosName(dosName);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<CodeListEntry> entries;
  CodeListEntryBytes bytes{};
  while (entries.size() < kLastWageRecord &&
         in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    entries.push_back(DecodeCodeListEntry(bytes));
  return entries;
}

// Asks whether persons with nothing are listed too; true unless another key than A.
bool AskAllPersons(const Role& role) {
  return AnsweredYes(role.name + " len tých čo niečo majú, alebo všetkých. Všetkých [A/..]"_cp);
}

// Record k of the work file for code k; record 0 stays empty.
std::vector<WageRecord> FillWageRecords(const Role& role, const std::vector<CodeListEntry>& entries,
                                        std::uint8_t mode) {
  std::vector<WageRecord> records(entries.size() + 1);
  if (mode != 1) {
    ShowMessage("Zotrieďujem "_cp + role.name + "."_cp, message_mode::kStand);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      records[i + 1].code = entries[i].Code;
      records[i + 1].name = entries[i].Name;
    }
    return records;
  }
  std::int16_t code = CodeListPicker(role.listTitle, role.name, CodeListSecondText(), CodeListNameText(), false, 0, 0);
  SetTextAttribute(static_cast<std::uint8_t>((TextAttribute() & 0x70) | colour::kYellow));
  if (code > 0) {
    // A person added in the picker lies past the entries read before it.
    if (static_cast<std::size_t>(code) >= records.size()) records.resize(static_cast<std::size_t>(code) + 1);
    records[static_cast<std::size_t>(code)].code = code;
    records[static_cast<std::size_t>(code)].name = CodeListNameText().substr(0, kNameRoom);
  }
  return records;
}

ShortString ProgressText(std::uint32_t position, std::uint32_t count) {
  auto percent = static_cast<std::int32_t>(std::lround(100.0 * position / count));
  return "Prepočítavám mzdy pre č:"_cp + LongToText(static_cast<std::int32_t>(position), 3) +
         "  z celkového počtu:"_cp + LongToText(static_cast<std::int32_t>(count), 3) + ". Percentuálne:"_cp +
         LongToText(percent, 3) + "%"_cp;
}

// True when the user pressed Esc; other waiting keys are thrown away.
bool EscPressed() {
  if (!KeyWaiting()) return false;
  std::uint8_t key = ReadKeyCode();
  if (key == 0) ReadKeyCode();
  return key == kKeyEsc;
}

// Adds every order of the orders table, in its current record order, to the
// records of its persons. False when the program was asked to end meanwhile
// (the window closed): a count cut off by that is no statement to write.
bool CountOrders(const Role& role, std::vector<WageRecord>& records) {
  ShowMessage(""_cp, message_mode::kClear);
  ShowMessage("Prepočítavám mzdy ..."_cp, message_mode::kStand);
  MessageBeepOn = false;
  const ShortString table = Settings.ZALU_FOR;
  OpenTable(table);
  std::vector<std::pair<int, int>> fields;
  for (const FieldPair& pair : role.pairs) {
    int code = FieldNumberByName(ShortString::FromBytes(pair.code));
    if (code != 0) fields.emplace_back(code, FieldNumberByName(ShortString::FromBytes(pair.amount)));
  }
  // A position that shows no record must not count the previous order again
  // (a read fills the bytes of the values and keeps their lengths).
  auto blankCodes = [&] {
    for (const auto& [code, amount] : fields) {
      ShortString& value = FieldValues[static_cast<std::size_t>(code)];
      value = ShortString::Repeat(value.size(), ' ');
    }
  };
  // Only the persons' codes and amounts are read.
  std::vector<int> picked;
  for (const auto& [code, amount] : fields) picked.insert(picked.end(), {code, amount});
  const FieldPick pick(picked);
  const std::uint32_t count = CurrentTable.RecordCount;
  std::uint16_t lastRead = 0, lastTried = 0;
  RecordReadRun reads;
  for (std::uint32_t p = 1; p <= count; ++p) {
    blankCodes();
    lastTried = static_cast<std::uint16_t>(p);
    if (ReadPickedFieldsAt(table, lastTried, pick)) lastRead = lastTried;
    if (ProgressWorthShowing(p, count)) ShowMessage(ProgressText(p, count), message_mode::kStand);
    for (const auto& [code, amount] : fields) {
      std::int32_t k = TextToLong(FieldValues[static_cast<std::size_t>(code)]);
      if (k <= 0 || static_cast<std::size_t>(k) >= records.size()) continue;
      WageRecord& record = records[static_cast<std::size_t>(k)];
      record.amount = AsStoredReal(record.amount + TextToReal(FieldValues[static_cast<std::size_t>(amount)]));
      record.orders += 1;
    }
    if (EscPressed()) {
      if (EndRequested()) return false;
      ShowMessage(""_cp, message_mode::kClear);
      ShowMessage("Prerušené užívateľom !!!"_cp, message_mode::kStand);
      break;
    }
  }
  LeaveLastRecordRead(table, lastRead);
  if (lastTried != lastRead) blankCodes();
  return true;
}

std::vector<std::uint8_t> WorkFileBytes(const std::vector<WageRecord>& records) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * kWageRecordSize);
  for (const WageRecord& record : records) {
    WageRecordBytes one = EncodeWageRecord(record);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

// label: 35 characters, so the amounts of every line stand in the same columns.
ShortString StatementLine(const ShortString& label, double amount, double orders) {
  return label + RealToText(amount, 11) + "     "_cp + RealToText(orders, 6) + " objednávok"_cp;
}

// Writes the statement; false when it could not be written whole (the disk
// message is then on the message line). It is written beside its name and
// put in place when whole, so a statement cut off by a full disk or a kill
// never stands under the name, and the one there before stays.
bool WriteStatement(const ShortString& fileName, const Role& role, const std::vector<WageRecord>& records,
                    bool allPersons, bool withTotal) {
  ReportFile statement(fileName);
  if (!statement.Replace()) {
    ShowDiskMessage();
    return false;
  }
  bool wroteAll = true;
  std::int16_t page = 0, lines = 0;
  // What the previous page wrote is checked before the next one begins.
  auto startPage = [&] {
    wroteAll = statement.Flush() && wroteAll;
    StartReportPage(page, lines, statement, role.title);
    return statement.IsOpen();  // if not, the page header showed the disk message
  };
  auto fail = [&] {
    statement.Close();
    return false;
  };
  if (!startPage()) return fail();
  double totalAmount = 0, totalOrders = 0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const WageRecord& r = records[i];
    if (r.code > 0) {
      if (r.amount != 0 || allPersons) {
        ShortString name = r.name.substr(0, kNameRoom);
        statement.WriteLine(
            StatementLine(" "_cp + name + Spaces(33 - static_cast<int>(name.size())) + " "_cp, r.amount, r.orders));
        ++lines;
      }
      totalAmount = AsStoredReal(totalAmount + r.amount);
      totalOrders += r.orders;
    }
    if (lines > Settings.FAX_DLZ && !startPage()) return fail();
  }
  if (withTotal) {
    statement.WriteLine(ShortString::Repeat(kStatementWidth, '-'));
    statement.WriteLine(StatementLine(" Celkom "_cp + Spaces(27), totalAmount, totalOrders));
  }
  statement.WriteLine("\f");
  if (!wroteAll || !statement.Commit()) {
    ShowDiskMessage();
    return fail();
  }
  return true;
}

}  // namespace

WageRecordBytes EncodeWageRecord(const WageRecord& record) {
  WageRecordBytes bytes{};
  EncodeInt16(record.code, bytes.data());
  EncodeStoredText(record.name, kNameRoom, bytes.data() + 2);
  std::array<std::uint8_t, 6> amount = EncodeReal6(record.amount);
  std::copy(amount.begin(), amount.end(), bytes.begin() + 35);
  EncodeInt16(static_cast<std::int16_t>(std::clamp(record.orders, 0, 32767)), bytes.data() + 41);
  return bytes;
}

namespace {

enum class WageOutcome { Written, NoCodeList, Failed };

WageOutcome MakeWageStatement(const ShortString& roleText, std::uint8_t mode) {
  const Role role = RoleFor(roleText);
  const ShortString fileName = mode == 2 ? "mzdy.$$$"_cp : "mzdy\\m"_cp + TodayText(2) + ".txt"_cp;
  const bool allPersons = mode == 1 || AskAllPersons(role);
  const ShortString workFile = role.name + ".$$$"_cp;
  const ShortString deleteWorkFile = "del "_cp + workFile;

  if (!WriteWholeFile(workFile, {})) {
    ShowDiskMessage();
    return WageOutcome::Failed;
  }
  std::optional<std::vector<CodeListEntry>> entries = ReadCodeList(role.name);
  if (!entries) {
    RunShellCommand(deleteWorkFile);
    ShowMessage("Súbor "_cp + role.name + " pravdepodobne nejestvuje."_cp, message_mode::kStand);
    return WageOutcome::NoCodeList;
  }
  std::vector<WageRecord> records = FillWageRecords(role, *entries, mode);
  if (!CountOrders(role, records)) {
    RunShellCommand(deleteWorkFile);
    return WageOutcome::Failed;
  }

  // The work file is written once, after the count, as it stands at its end.
  bool written = WriteWholeFile(workFile, WorkFileBytes(records));
  if (!written) ShowDiskMessage();
  else written = WriteStatement(fileName, role, records, allPersons, mode != 1);
  RunShellCommand(deleteWorkFile);
  if (!written) return WageOutcome::Failed;

  if (mode != 2) ViewFile(fileName, Settings.LAV_KRAJ, Settings.FTLAC, Settings.PTLAC, "LPT1"_cp);
  ShowMessage(""_cp, message_mode::kClear);
  return WageOutcome::Written;
}

}  // namespace

bool WriteWageStatement(const ShortString& role, std::uint8_t mode) {
  return MakeWageStatement(role, mode) == WageOutcome::Written;
}

void RunWageStatement(const ShortString& role, std::uint8_t mode) { WriteWageStatement(role, mode); }

namespace {

std::optional<std::uintmax_t> SizeOf(const ShortString& dosName) {
  std::optional<std::filesystem::path> path = ResolveDosName(dosName);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
  std::uintmax_t size = std::filesystem::file_size(*path, ec);
  if (ec) return std::nullopt;
  return size;
}

// Joins the files in this order into target through the interpreter; false
// when a file is missing or target did not come out as long as they are
// together (the disk message then stands).
bool JoinStatement(const std::vector<ShortString>& sources, const ShortString& target) {
  std::uintmax_t joined = 0;
  ShortString command = "copy "_cp;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    std::optional<std::uintmax_t> size = SizeOf(sources[i]);
    if (!size) {
      ShowDiskMessage();
      return false;
    }
    joined += *size;
    command += (i > 0 ? " + "_cp : ShortString()) + sources[i];
  }
  RunShellCommand(command + " "_cp + target + " >nul"_cp);
  if (SizeOf(target) == joined) return true;
  ShowDiskMessage();
  return false;
}

}  // namespace

void RunCombinedWageStatement() {
  // Each role's statement goes in front of those joined so far: mzdy\mzdy.txt
  // holds the dealers, the measurers, the installers. A role without its code
  // list is left out and the others go on; any other failure stops the
  // joining, so that neither a part nor an older mzdy\mzdy.txt is shown as
  // the new statement.
  struct Part {
    ShortString role, joined;
  };
  const Part parts[] = {{"montaz"_cp, "mzdy\\mzdy.tx1"_cp}, {"merac"_cp, "mzdy\\mzdy.tx2"_cp},
                        {"dealer"_cp, "mzdy\\mzdy.txt"_cp}};
  std::optional<ShortString> joinedSoFar;
  bool ok = true;
  for (const Part& part : parts) {
    const WageOutcome outcome = MakeWageStatement(part.role, 2);
    std::vector<ShortString> sources;
    if (outcome == WageOutcome::Written) sources.push_back("mzdy.$$$"_cp);
    if (joinedSoFar) sources.push_back(*joinedSoFar);
    ok = outcome != WageOutcome::Failed && (sources.empty() || JoinStatement(sources, part.joined));
    if (!ok) break;
    if (!sources.empty()) joinedSoFar = part.joined;
  }
  RunShellCommand("del mzdy.$$$ >nul"_cp);
  RunShellCommand("del mzdy\\mzdy.tx1 >nul"_cp);
  RunShellCommand("del mzdy\\mzdy.tx2 >nul"_cp);
  if (ok && joinedSoFar) ViewFile(*joinedSoFar, Settings.LAV_KRAJ, Settings.FTLAC, Settings.PTLAC, "LPT1"_cp);
}

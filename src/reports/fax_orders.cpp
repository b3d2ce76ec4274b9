#include "reports/fax_orders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "files/disk_message.h"
#include "files/dos_path.h"
#include "files/storage.h"
#include "formats/convert.h"
#include "formats/dos_text_lines.h"
#include "forms/form_template.h"
#include "lists/blind_items.h"
#include "orders/order_field_rules.h"
#include "process/shell_command.h"
#include "reports/report_page.h"
#include "reports/viewer.h"
#include "table/file_io.h"
#include "table/record_access.h"
#include "table/table.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "text/shared_texts.h"
#include "ui/line_editor.h"
#include "ui/window.h"

namespace {

constexpr std::int16_t kMostPiecesOnALine = 999;
const ShortString kCounterFile = "fax.dat"_cp;
constexpr int kUnreadableCounterShown = 150;  // a second and a half

void ShowDiskError() { ShowMessage(shared_text::DiskWriteError(), message_mode::kWaitKey); }

void DeleteWorkFile(const ShortString& name) { RunShellCommand("del "_cp + name); }

// ---------------------------------------------------------------- orders

// The fields of the orders table that FAX orders use, looked up once after
// the table is opened. A field the table lacks reads as empty.
struct OrderFields {
  int fax = FieldNumberByName("FAX"_cp), deletion = FieldNumberByName(kDeletionMarkField),
      chain = FieldNumberByName("ZALUZIA"_cp), series = FieldNumberByName("S"_cp),
      number = FieldNumberByName("SYMC"_cp);

  // The fields the numbering and the selection look at.
  FieldPick Looked() const { return FieldPick{fax, deletion, chain, series, number}; }

  // By reference: the passes ask every order, and a value is 256 bytes.
  static const ShortString& Value(int field) {
    static const ShortString kEmpty;
    return field == 0 ? kEmpty : FieldValues[static_cast<std::size_t>(field)];
  }
  bool MarkedForDeletion() const { return ::MarkedForDeletion(Value(deletion)); }
  std::int32_t FaxNumber() const { return TextToLong(Value(fax)); }
};

// Reads the order shown at the position; false when the position shows no
// record of the file (FieldValues then hold the previous order).
bool ReadOrderAt(std::uint16_t position) { return ReadRecordAt(Settings.ZALU_FOR, position); }

// The positions of the orders a FAX takes: those that carry its number and
// are not marked for deletion.
using TakenPositions = std::vector<std::uint16_t>;

bool TakenByFax(const OrderFields& fields, std::int16_t number) {
  return !fields.MarkedForDeletion() && fields.FaxNumber() == number;
}

// Gives every order of the current record order whose FAX reads as 0 the
// number, right-aligned in the field, and notes the orders the FAX then takes,
// so that the selection need not pass over the whole table again. An order
// marked for deletion keeps its 0, so that the FAX after its mark is taken
// off orders it; one numbered before it was marked keeps its number. Nothing
// when a write failed: the disk message has been shown once and the orders
// after it are left as they were.
std::optional<TakenPositions> NumberUnorderedOrders(std::int16_t number) {
  OpenTable(Settings.ZALU_FOR);
  const OrderFields fields;
  const auto fax = static_cast<std::size_t>(fields.fax);
  const ShortString value = LongToText(number, CurrentTable.Descriptors[fax].Length());
  const FieldPick looked = fields.Looked();
  TakenPositions taken;
  {
    RecordReadRun reads;
    RecordWriteRun run;
    for (std::uint32_t position = 1; position <= CurrentTable.RecordCount; ++position) {
      auto at = static_cast<std::uint16_t>(position);
      if (!ReadPickedFieldsAt(Settings.ZALU_FOR, at, looked)) continue;
      if (fields.FaxNumber() == 0 && !fields.MarkedForDeletion()) {
        // Written whole, so read whole first.
        if (!ReadOrderAt(at)) continue;
        FieldValues[fax] = value;
        if (!WriteRecordAt(Settings.ZALU_FOR, at)) return std::nullopt;
      }
      if (TakenByFax(fields, number)) taken.push_back(at);
    }
  }
  // The run's last writes and the close of the file come at its end.
  if (RecordWriteFailed()) return std::nullopt;
  return taken;
}

// The highest FAX number any record of the orders table carries (filtered
// out or not); 0 when none.
std::int32_t HighestFaxNumber() {
  OpenTable(Settings.ZALU_FOR);
  const OrderFields fields;
  if (fields.fax == 0) return 0;
  const ShortString file = Settings.ZALU_FOR + ".dbf"_cp;
  std::int32_t highest = 0;
  for (std::uint32_t k = 0; k < CurrentTable.LastRecordNumber; ++k)
    if (LoadRecordFields(file, k)) highest = std::max(highest, fields.FaxNumber());
  return highest;
}

// Why the orders table cannot take the number; empty when it can.
ShortString NumberingProblem(std::int16_t number) {
  OpenTable(Settings.ZALU_FOR);
  int field = FieldNumberByName("FAX"_cp);
  if (field == 0) return "V tabuľke objednávok chýba pole FAX."_cp;
  if (LongToText(number, 0).size() > CurrentTable.Descriptors[static_cast<std::size_t>(field)].Length())
    return "Číslo FAXu sa nezmestí do poľa FAX."_cp;
  return {};
}

// ---------------------------------------------------------------- work files

// A file of FaxItem records written one after the other, handed to the
// file layer in blocks.
class FaxItemWriter {
 public:
  explicit FaxItemWriter(const ShortString& dosName) {
    if (auto path = ResolveDosName(dosName)) fd_ = storage::OpenWorkFile(*path, O_WRONLY | O_CREAT | O_TRUNC);
  }
  ~FaxItemWriter() { Close(); }
  FaxItemWriter(const FaxItemWriter&) = delete;
  FaxItemWriter& operator=(const FaxItemWriter&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  void Write(const FaxItem& item) { WriteBytes(EncodeFaxItem(item)); }
  void WriteBytes(const FaxItemBytes& bytes) {
    if (fd_ < 0) return;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    if (buffer_.size() >= kBlock) WriteBuffer();
  }
  // False when anything written did not reach the file.
  bool Close() {
    if (fd_ < 0) return !failed_;
    WriteBuffer();
    if (!storage::Close(fd_)) failed_ = true;
    fd_ = -1;
    return !failed_;
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  void WriteBuffer() {
    if (!failed_ && !buffer_.empty() && !storage::WriteAll(fd_, buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
  }
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  bool failed_ = false;
};

// zaluzie.dat, read only; created empty when missing.
class BlindChains {
 public:
  bool Open() {
    const ShortString name = "zaluzie.dat"_cp;
    fd_ = table_io::OpenDosFile(name, O_RDONLY);
    if (fd_ < 0 && errno == ENOENT) fd_ = table_io::OpenDosFile(name, O_RDWR | O_CREAT);
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    off_t size = st.st_size;
    records_ =
        size > 0 ? static_cast<std::int32_t>(std::min<off_t>(size / static_cast<off_t>(kBlindItemSize), INT32_MAX)) : 0;
    seenIn_.assign(static_cast<std::size_t>(records_), 0);
    return true;
  }
  ~BlindChains() {
    if (fd_ >= 0) table_io::Close(fd_);
  }

  // The orderable blinds of the chain from head, in chain order. A link
  // outside the file, or back to a record of the same chain, ends the chain.
  // False when a record could not be read.
  template <typename Visit>
  bool ForEachBlind(std::int32_t head, Visit visit) {
    ++chain_;
    while (head > 0 && head < records_ && seenIn_[static_cast<std::size_t>(head)] != chain_) {
      seenIn_[static_cast<std::size_t>(head)] = chain_;
      BlindItemBytes bytes{};
      if (!ReadRecord(head, bytes)) return false;
      BlindItem blind = DecodeBlindItem(bytes);
      if ((blind.Width != 0 || blind.Height != 0) && blind.Deleted == 0) visit(blind);
      head = blind.Next;
    }
    return true;
  }

 private:
  // Chains mostly run forward through the file: records are read a window
  // of kWindowRecords at a time, from the one wanted on.
  static constexpr std::int32_t kWindowRecords = 2048;

  bool ReadRecord(std::int32_t record, BlindItemBytes& bytes) {
    if (record < windowFirst_ || record >= windowFirst_ + windowCount_) {
      window_.resize(std::size_t{kBlindItemSize} * kWindowRecords);
      long got =
          table_io::ReadAt(fd_, window_.data(), window_.size(), std::uint64_t{kBlindItemSize} * std::uint64_t(record));
      windowFirst_ = record;
      windowCount_ = got < 0 ? 0 : static_cast<std::int32_t>(static_cast<std::size_t>(got) / kBlindItemSize);
      if (windowCount_ == 0) return false;
    }
    std::memcpy(bytes.data(), &window_[std::size_t{kBlindItemSize} * static_cast<std::size_t>(record - windowFirst_)],
                bytes.size());
    return true;
  }

  int fd_ = -1;
  std::vector<std::uint8_t> window_;
  std::int32_t windowFirst_ = 0, windowCount_ = 0;
  std::int32_t records_ = 0;
  std::uint32_t chain_ = 0;
  std::vector<std::uint32_t> seenIn_;  // the chain that last passed each record
};

// One line of the selection file per order taken: its blind chain start, ":"
// and its id (S and SYMC as stored). The orders looked at are those of
// `positions`, or every order when there are none. The count of orders
// taken; nothing when the file could not be written.
std::optional<std::int32_t> WriteSelection(std::int16_t number, const ShortString& selectionName,
                                           const TakenPositions* positions) {
  ReportFile selection(selectionName);
  if (!selection.Rewrite()) return std::nullopt;
  OpenTable(Settings.ZALU_FOR);
  const OrderFields fields;
  const FieldPick looked = fields.Looked();
  std::int32_t taken = 0;
  RecordReadRun reads;
  auto take = [&](std::uint16_t position) {
    if (!ReadPickedFieldsAt(Settings.ZALU_FOR, position, looked) || !TakenByFax(fields, number)) return;
    selection.WriteLine(OrderFields::Value(fields.chain) + ":"_cp + OrderFields::Value(fields.series) +
                        OrderFields::Value(fields.number));
    ++taken;
  };
  if (positions != nullptr) {
    for (std::uint16_t position : *positions) take(position);
  } else {
    for (std::uint32_t position = 1; position <= CurrentTable.RecordCount; ++position)
      take(static_cast<std::uint16_t>(position));
  }
  selection.WriteLine("0"_cp);
  if (!selection.Close()) return std::nullopt;
  return taken;
}

// The blinds of the selected orders into the items file; the count of records
// written, nothing when a file failed.
std::optional<std::int32_t> WriteFaxItems(const ShortString& selectionName, std::int32_t orders,
                                          const ShortString& itemsName, BlindChains& chains) {
  TextLineReader selection;
  FaxItemWriter items(itemsName);
  if (!selection.Open(selectionName) || !items.IsOpen()) return std::nullopt;
  items.WriteBytes(FaxItemBytes{});  // record 0 is not used
  std::int32_t count = 0;
  for (std::int32_t order = 0; order < orders; ++order) {
    ShortString line = selection.ReadLine();
    std::size_t colon = line.find(':');
    ShortString id = colon == ShortString::npos ? ShortString() : line.substr(colon + 1, 6);
    bool read = chains.ForEachBlind(TextToLong(line.substr(0, colon)), [&](const BlindItem& blind) {
      FaxItem item;
      item.OrderId = id;
      item.Pieces = 1;
      item.Width = blind.Width;
      item.Height = blind.Height;
      item.Colour = blind.Colour;
      items.Write(item);
      ++count;
    });
    if (!read) return std::nullopt;
    items.Write(FaxSeparator(id));
    ++count;
  }
  if (!items.Close()) return std::nullopt;
  return count;
}

// ---------------------------------------------------------------- joining and filtering

bool SameBlind(const FaxItem& a, const FaxItem& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Colour == b.Colour;
}

// Records first..first + count - 1 of a FaxItem file joined (JoinFaxItems)
// and filtered: the records that still count, and the last record (the
// closing separator) whatever it holds; nothing when they cannot be read.
// A separator (no pieces, a colour that reads as 0) ends every run that a
// blind before it can join and joins nothing itself, so the records are
// joined an order at a time, not all held at once (they are many, and each
// is large).
std::optional<std::vector<FaxItem>> ReadJoinedFaxItems(const ShortString& dosName, std::int32_t first,
                                                       std::int32_t count) {
  auto path = ResolveDosName(dosName);
  std::FILE* file = path ? std::fopen(path->c_str(), "rb") : nullptr;
  if (file == nullptr) return std::nullopt;
  std::vector<FaxItem> kept, order;
  kept.reserve(static_cast<std::size_t>(std::max(count, 0)));  // only what is filled is ever touched
  std::optional<FaxItem> separatorBefore, last;
  auto keep = [&] {
    for (const FaxItem& item : order)
      if (item.Pieces != 0) kept.push_back(item);
    last = order.back();
    order.clear();
  };
  FaxItemBytes bytes{};
  bool ok = std::fseek(file, static_cast<long>(first) * static_cast<long>(kFaxItemSize), SEEK_SET) == 0;
  for (std::int32_t i = 0; ok && i < count; ++i) {
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!ok) break;
    order.push_back(DecodeFaxItem(bytes));
    if (order.back().Pieces != 0 || TextToLong(order.back().Colour) != 0) continue;
    separatorBefore = order.back();
    JoinFaxItems(order);
    keep();
  }
  std::fclose(file);
  if (!ok) return std::nullopt;
  if (!order.empty()) {
    // Records after the last separator: joined as in the whole list, where
    // that separator's own pass over them comes first.
    if (separatorBefore) order.insert(order.begin(), *separatorBefore);
    JoinFaxItems(order);
    if (separatorBefore) order.erase(order.begin());
    keep();
  }
  if (last && last->Pieces == 0) kept.push_back(*last);
  return kept;
}

bool WriteFilteredItems(const std::vector<FaxItem>& items, const ShortString& name) {
  FaxItemWriter filtered(name);
  if (!filtered.IsOpen()) return false;
  for (const FaxItem& item : items) filtered.Write(item);
  return filtered.Close();
}

// ---------------------------------------------------------------- the window

// The window of the run, with the last number given.
void DrawFaxWindow() {
  DrawFrame(5, 10, 75, 15, " Podmienka "_cp, ShortString(), Settings.PTLAC);
  GotoXY(1, 1);
  WriteText(" ( Buď zadáš existujúce číslo, alebo 0 vytvor ďalší z nezaradených.) "_cp);
  GotoXY(1, 3);
  WriteText("       Zadaj číslo faxu :              Posledný mal číslo :"_cp +
            LongToText(ReadCounterFile(kCounterFile), 6));
}

// Asks for the FAX number; 0 (also nothing or Esc) asks for a new FAX. A
// text that is no number is refused and asked again, as a mistyped number
// must neither number the unordered orders nor reprint another FAX.
std::int32_t AskFaxNumber() {
  const ShortString start = LongToText(0, 5);
  const std::uint8_t colours = TextAttribute();
  for (;;) {
    SetTextAttribute(colours);
    ShortString entered = InputLine(30, 3, 5, start, ShortString(), line_replay::kExtendedKey, 0);
    if (IsTypedNumber(entered)) return TypedTextToLong(entered);
    SetTextAttribute(colours);
    GotoXY(30, 3);
    WriteText(start);
    ShowMessage(shared_text::kNotANumber, message_mode::kWaitKey);
  }
}

// The number the run works with, or nothing when it may not go on (a
// message has said why). A new FAX numbers the orders not yet ordered and
// puts the positions of the orders it takes into `taken`.
std::optional<std::int16_t> FaxNumberToUse(std::int32_t number, std::optional<TakenPositions>& taken) {
  if (number > kHighestFaxNumber || number < -kHighestFaxNumber) {
    ShowMessage("Číslo FAXu môže byť najviac 32767."_cp, message_mode::kWaitKey);
    return std::nullopt;
  }
  bool newFax = number == 0;
  // fax.dat grows with every sheet made, so a number above it was never
  // sent. Without a number above 0 in it (emptied by a power cut, damaged,
  // deleted and created again) the orders' highest number stands in: a new
  // number never joins new orders to a FAX already sent.
  const CounterReading counted = ReadCounterNumber(kCounterFile);
  if (newFax) {
    std::int32_t last = counted.number.value_or(0) > 0 ? *counted.number : std::max(HighestFaxNumber(), 0);
    if (last >= kHighestFaxNumber) {
      ShowMessage("Posledné číslo FAXu je 32767, ďalšie už nemožno priradiť."_cp, message_mode::kWaitKey);
      return std::nullopt;
    }
    number = last + 1;
  }
  auto faxNumber = static_cast<std::int16_t>(number);
  ShortString problem = NumberingProblem(faxNumber);
  if (!problem.empty()) {
    ShowMessage(problem, message_mode::kWaitKey);
    return std::nullopt;
  }
  if (newFax) {
    // An unreadable counter is told for a moment of its own: the sheet's
    // message that follows covers the whole line.
    ShowMessage("Priradzujem nové číslo FAXu = "_cp + LongToText(faxNumber, 5) +
                    (counted.unreadable ? "  Súbor fax.dat je nečitateľný."_cp : "           "_cp),
                counted.unreadable ? kUnreadableCounterShown : message_mode::kStand);
    taken = NumberUnorderedOrders(faxNumber);
    if (!taken) return std::nullopt;
  }
  return faxNumber;
}

// Joins the selected blinds and filters them into the sheet's items file;
// the items that file holds, nothing when it failed.
std::optional<std::vector<FaxItem>> PrepareSheetItems(const ShortString& baseName, std::int32_t count) {
  const ShortString selected = baseName + ".$$1"_cp, sheetItems = baseName + ".$$2"_cp;
  ShowMessage("Hľadám, ktorá môžem pospájať !?!             "_cp, message_mode::kStand);
  std::optional<std::vector<FaxItem>> items = ReadJoinedFaxItems(selected, 1, count);
  ShowMessage("Filtrujem nájdene ...             "_cp, message_mode::kStand);
  bool ok = items && WriteFilteredItems(*items, sheetItems);
  DeleteWorkFile(selected);
  if (!ok) {
    DeleteWorkFile(sheetItems);
    ShowDiskError();
    return std::nullopt;
  }
  return items;
}

}  // namespace

std::int32_t ReadCounterFile(const ShortString& name) {
  TextLineReader counter;
  if (counter.Open(name)) return TextToLong(counter.ReadLine());
  ReportFile created(name);
  if (created.Rewrite()) created.WriteLine("0"_cp);
  created.Close();
  return 0;
}

CounterReading ReadCounterNumber(const ShortString& name) {
  auto path = ResolveDosName(name);
  std::error_code ec;
  if (path && !std::filesystem::exists(std::filesystem::symlink_status(*path, ec))) {
    ReadCounterFile(name);  // created holding 0
    return {};
  }
  TextLineReader counter;
  if (!path || !std::filesystem::is_regular_file(*path, ec) || !counter.Open(name)) return {std::nullopt, true};
  const ShortString line = counter.ReadLine();
  if (line.view().find_first_of("0123456789") == std::string_view::npos) return {std::nullopt, true};
  return {TextToLong(line), false};
}

bool WriteCounterFile(const ShortString& name, std::int16_t value) {
  ReportFile counter(name);
  bool ok = counter.Replace();
  counter.WriteLine(LongToText(value, 1));
  return ok && counter.Commit();
}

std::int32_t SelectFaxItems(std::int16_t faxNumber, const ShortString& baseName,
                            const std::vector<std::uint16_t>* positions) {
  if (faxNumber == 0) return 0;
  const ShortString selectionName = baseName + ".$$$"_cp, itemsName = baseName + ".$$1"_cp;
  ShowMessage("Hladam dane formulare pre FAX             "_cp, message_mode::kStand);
  std::optional<std::int32_t> orders = WriteSelection(faxNumber, selectionName, positions);
  if (!orders) {
    DeleteWorkFile(selectionName);
    ShowDiskError();
    return 0;
  }
  if (*orders == 0) {
    DeleteWorkFile(selectionName);
    ShowMessage("Nenájdený žiaden FAXový vstup pod číslom "_cp + LongToText(faxNumber, 6) + "."_cp,
                message_mode::kStand);
    return 0;
  }
  ShowMessage("Selektujem objednaná žalúzie             "_cp, message_mode::kStand);
  BlindChains chains;
  std::optional<std::int32_t> count;
  if (chains.Open()) count = WriteFaxItems(selectionName, *orders, itemsName, chains);
  DeleteWorkFile(selectionName);
  if (!count) {
    DeleteWorkFile(itemsName);
    ShowDiskError();
    return 0;
  }
  return *count;
}

void JoinFaxItems(std::vector<FaxItem>& items) {
  for (std::size_t base = 0; base + 1 < items.size(); ++base) {
    FaxItem& a = items[base];
    for (std::size_t k = base + 1;; ++k) {
      if (k == items.size()) return;  // no record closes the run: the pass ends
      FaxItem& b = items[k];
      if (a.Pieces != 0 && a.Pieces < kMostPiecesOnALine && SameBlind(a, b)) {
        ++a.Pieces;
        b.Pieces = 0;
      }
      if (TextToLong(b.Colour) == 0) break;
    }
  }
}

std::optional<ShortString> MakeFaxSheet(std::int32_t number, std::uint8_t faxType) {
  const ShortString baseName = "f"_cp + TodayText(2);
  // Asked to end (the window closed, at the number's question too): the run
  // is abandoned before it numbers any order, and before its sheet replaces
  // the one there. Orders numbered already wait for the next new FAX, whose
  // number fax.dat still gives.
  if (EndRequested()) return std::nullopt;
  std::optional<TakenPositions> taken;
  std::optional<std::int16_t> faxNumber = FaxNumberToUse(number, taken);
  if (!faxNumber) return std::nullopt;

  std::int32_t count = SelectFaxItems(*faxNumber, baseName, taken ? &*taken : nullptr);
  if (count == 0) return std::nullopt;
  std::optional<std::vector<FaxItem>> sheetItems = PrepareSheetItems(baseName, count);
  if (!sheetItems) return std::nullopt;
  if (EndRequested()) {
    DeleteWorkFile(baseName + ".$$2"_cp);
    return std::nullopt;
  }

  ShowMessage("Vytváram textovú zostavu."_cp, 40);
  const ShortString sheetName = "faxy\\"_cp + baseName + ".txt"_cp;
  bool made = WriteFaxSheet(&*sheetItems, baseName + ".$$2"_cp, sheetName, *faxNumber, faxType);
  ShowMessage(ShortString(), message_mode::kClear);
  if (!made) return std::nullopt;
  if (ReadCounterFile(kCounterFile) < *faxNumber && !WriteCounterFile(kCounterFile, *faxNumber)) ShowDiskError();
  return sheetName;
}

void RunFaxOrders(std::int16_t faxNumber, std::uint8_t faxType) {
  SetColors(Settings.PTLAC, Settings.FTLAC);
  ShowMessage(ShortString(), message_mode::kClear);
  ShortString pageProblem = FaxPageProblem(faxType);
  if (!pageProblem.empty()) {
    ShowMessage(pageProblem, message_mode::kWaitKey);
    return;
  }
  DrawFaxWindow();
  std::optional<ShortString> sheetName = MakeFaxSheet(faxNumber != 0 ? faxNumber : AskFaxNumber(), faxType);
  if (sheetName) ViewFile(*sheetName, Settings.LAV_KRAJ, Settings.FTLAC, Settings.PTLAC, "LPT1"_cp);
}

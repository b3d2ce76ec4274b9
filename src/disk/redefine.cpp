#include "disk/redefine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "disk/file_swap.h"
#include "files/dos_path.h"
#include "files/fault_point.h"
#include "files/storage.h"
#include "files/whole_file.h"
#include "formats/convert.h"
#include "formats/little_endian.h"
#include "forms/field_values.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "lists/blind_items.h"
#include "process/shell_command.h"
#include "table/record_access.h"
#include "table/table.h"
#include "terminal/fatal.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecordSize = kBlindItemSize;
constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr std::size_t kCopyBlock = 1024 * 1024;

// After each order and after each file written aside.
void Step() { FaultPoint("redefinition step"); }

void Say(const ShortString& text) { ShowMessage(text, message_mode::kStand); }

// The mode of the file an aside file will replace; nothing for a new file,
// which gets the file layer's mode less the umask.
std::optional<mode_t> ModeOf(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mode & 07777;
}

// A file written aside, with the permissions of the file it will replace.
class AsideFile {
 public:
  bool Create(const fs::path& path, std::optional<mode_t> mode) {
    fd_ = storage::Open(path, O_WRONLY | O_CREAT | O_TRUNC, mode ? 0600 : storage::kNewFileMode);
    return fd_ >= 0 && (!mode || fchmod(fd_, *mode) == 0);
  }
  // False on a full disk or another write failure.
  bool Write(const std::uint8_t* data, std::size_t size) { return storage::WriteAll(fd_, data, size); }
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || storage::Close(fd);
  }
  ~AsideFile() { Close(); }

 private:
  int fd_ = -1;
};

// Where the new chains go: record 0 first (it belongs to no chain), then the
// chains one after another; written out in large pieces.
class NewBlindsFile {
 public:
  explicit NewBlindsFile(AsideFile& file) : file_(file) { buffer_.assign(kRecordSize, 0); }
  std::int32_t NextNumber() const { return next_; }
  bool Add(const std::uint8_t* record) {
    buffer_.insert(buffer_.end(), record, record + kRecordSize);
    ++next_;
    return buffer_.size() < kFlushBytes || Flush();
  }
  bool Flush() {
    bool ok = file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }

 private:
  AsideFile& file_;
  std::vector<std::uint8_t> buffer_;
  std::int32_t next_ = 1;
};

struct ChainCopy {
  bool damaged = false;  // a link led outside the file or back into a copied record
  bool writeFailed = false;
};

// Copies the chain that starts at record first of the old file as records
// n, n + 1, ... of the new one. A record is copied at most once, so a chain
// that loops or runs into another ends there.
ChainCopy CopyChain(const std::vector<std::uint8_t>& old, std::vector<bool>& copied, std::int32_t first,
                    NewBlindsFile& out) {
  ChainCopy result;
  const auto records = static_cast<std::int64_t>(old.size() / kRecordSize);
  std::int32_t cur = first;
  bool isFirst = true;
  for (;;) {
    std::uint8_t record[kRecordSize];
    std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(std::size_t(cur) * kRecordSize), kRecordSize, record);
    copied[static_cast<std::size_t>(cur)] = true;
    std::int32_t next = DecodeInt32(record + 4);
    bool goOn = next != 0;
    if (goOn && (next < 1 || next >= records || copied[static_cast<std::size_t>(next)])) {
      result.damaged = true;
      goOn = false;
    }
    std::int32_t n = out.NextNumber();
    EncodeInt32(isFirst ? 0 : n - 1, record);
    EncodeInt32(goOn ? n + 1 : 0, record + 4);
    if (!out.Add(record)) {
      result.writeFailed = true;
      return result;
    }
    if (!goOn) return result;
    cur = next;
    isFirst = false;
  }
}

struct Patch {
  std::uint16_t record;
  std::string text;  // the new ZALUZIA value, the field's width (short: kept in the object)
};

ShortString ProgressText(int p, int count) {
  double r = std::nearbyint(static_cast<double>(p) / count * 100.0);
  return "REDEF Veta č:"_cp + LongToText(p, 3) + "  z celkového počtu:"_cp + LongToText(count, 3) +
         ". Percentuálne:"_cp + LongToText(static_cast<std::int32_t>(r), 3) + "%"_cp;
}

// Copies the file to `to` a block at a time, each patch put in at its
// record's field (one that would end past the file is left out); a later
// patch of the same record wins. False when the copy could not be written.
bool CopyWithPatches(const fs::path& from, AsideFile& to, const std::vector<Patch>& given, int field) {
  int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) RuntimeError(DosErrorFromErrno(errno));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::size_t offset = TableFieldOffset(field);
  auto placeOf = [&](const Patch& patch) { return TableLayout().RecordOffset(patch.record) + offset; };
  // In record order: the order of the patches by record, stable (they
  // mostly come that way already, the record order being rebuilt first).
  std::vector<const Patch*> patches;
  patches.reserve(given.size());
  for (const Patch& patch : given)
    if (patch.record != 0) patches.push_back(&patch);
  auto byRecord = [](const Patch* a, const Patch* b) { return a->record < b->record; };
  if (!std::is_sorted(patches.begin(), patches.end(), byRecord))
    std::stable_sort(patches.begin(), patches.end(), byRecord);
  std::vector<std::uint8_t> block(kCopyBlock);
  std::size_t next = 0;  // the first patch not yet wholly put in
  bool ok = true;
  for (std::uint64_t start = 0; ok;) {
    ssize_t n = read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RuntimeError(DosErrorFromErrno(errno));
    if (n == 0) break;
    const std::uint64_t end = start + static_cast<std::uint64_t>(n);
    for (std::size_t i = next; i < patches.size() && placeOf(*patches[i]) < end; ++i) {
      const Patch& patch = *patches[i];
      const std::uint64_t at = placeOf(patch), length = patch.text.size();
      if (at + length > size) continue;
      for (std::uint64_t b = std::max(at, start); b < std::min(at + length, end); ++b)
        block[static_cast<std::size_t>(b - start)] = static_cast<std::uint8_t>(patch.text[static_cast<std::size_t>(b - at)]);
      if (at + length <= end && i == next) ++next;
    }
    ok = to.Write(block.data(), static_cast<std::size_t>(n));
    start = end;
  }
  close(fd);
  return ok;
}

struct Names {
  fs::path blinds, blindsAside, orders, ordersAside;
};

std::optional<Names> ResolveNames(const ShortString& table) {
  auto blinds = ResolveDosName("zaluzie.dat"_cp), blindsAside = ResolveDosName("zaluzie.$$$"_cp);
  auto orders = ResolveDosName(table + ".dbf"_cp), ordersAside = ResolveDosName(table + ".$$1"_cp);
  if (!blinds || !blindsAside || !orders || !ordersAside) return std::nullopt;
  return Names{*blinds, *blindsAside, *orders, *ordersAside};
}

// The run itself, after the files are known to be there. Nothing when it
// was completed; otherwise why it stopped (the caller then drops what was
// written aside).
std::optional<ShortString> Redefine(const ShortString& table, const Names& names, const std::vector<std::uint8_t>& old,
                                    std::vector<FileSwap>& swaps, int& damagedChains) {
  AsideFile blindsAside;
  if (!blindsAside.Create(names.blindsAside, ModeOf(names.blinds))) {
    return "Subor zaluzie.$$$ sa neda vytvorit, redefinicia sa nekonala."_cp;
  }
  DrawFrame(1, 1, 80, 24, " Redefinicia databazi "_cp, " ESC-Zrus "_cp, Settings.POZALU);
  OpenTable(table);
  LoadFormTemplate(table);
  const int field = FieldNumberByName("ZALUZIA"_cp);
  if (field == 0) {
    return "Tabulka "_cp + table + " nema pole ZALUZIA, redefinicia sa nekonala."_cp;
  }
  const int width = TableFieldLength(field);

  const ShortString diskFull = "Malo miesta na disku, redefinicia sa nekonala."_cp;
  NewBlindsFile out(blindsAside);
  std::vector<bool> copied(old.size() / kRecordSize, false);
  const auto records = static_cast<std::int64_t>(copied.size());
  std::vector<Patch> patches;
  const int count = CurrentTable.RecordCount;
  patches.reserve(static_cast<std::size_t>(count));
  // A tick for every order would keep the user waiting for minutes; the run
  // ticks once, at its end.
  MessageBeepOn = false;
  // The order on the form and the progress line are drawn when the screen
  // is about to be shown; the last order is drawn whatever the time.
  int unshown = 0;
  // The pass reads the chain start alone; an order shown is read whole.
  const FieldPick chainStart{field};
  auto show = [&](int p) {
    ReadRecordAt(table, static_cast<std::uint16_t>(p));
    PaintFormValues();
    Say(ProgressText(p, count));
    unshown = 0;
  };
  RecordReadRun reads;
  for (int p = 1; p <= count; ++p) {
    // A position whose record the file does not hold has no values of its own.
    if (!ReadPickedFieldsAt(table, static_cast<std::uint16_t>(p), chainStart)) continue;
    const std::uint16_t r = CurrentTable.CurrentRecordNumber;
    const std::int32_t first = TextToLong(FieldValues[static_cast<std::size_t>(field)]);
    if (ProgressWorthShowing(static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(count))) show(p);
    else unshown = p;
    if (first == 0) continue;
    if (first < 0 || first >= records || copied[static_cast<std::size_t>(first)]) {
      // The chain start lies outside the file (or in a chain copied already):
      // the order keeps no blinds rather than another order's.
      ++damagedChains;
      patches.push_back({r, LongToText(0, width).str()});
      continue;
    }
    ShortString text = LongToText(out.NextNumber(), width);
    if (static_cast<int>(text.size()) > width) {
      if (unshown == p) show(p);
      return "Pole ZALUZIA je prilis kratke pre cislo "_cp + LongToText(out.NextNumber(), 0) +
             ", redefinicia sa nekonala."_cp;
    }
    patches.push_back({r, text.str()});
    ChainCopy copy = CopyChain(old, copied, first, out);
    if (copy.writeFailed) {
      if (unshown == p) show(p);
      return diskFull;
    }
    if (copy.damaged) ++damagedChains;
    Step();
  }
  if (unshown != 0) show(unshown);
  if (!out.Flush() || !blindsAside.Close()) {
    return diskFull;
  }
  Step();

  // The orders table with the new chain starts, written aside whole.
  AsideFile ordersAside;
  if (!ordersAside.Create(names.ordersAside, ModeOf(names.orders)) ||
      !CopyWithPatches(names.orders, ordersAside, patches, field) || !ordersAside.Close()) {
    return diskFull;
  }
  Step();
  if (!CommitFileSwap(swaps)) {
    return diskFull;
  }
  Step();
  return std::nullopt;
}

}  // namespace

void RedefineDatabase() {
  const ShortString table = Settings.ZALU_FOR;
  // A journal left alone blocks every swap: said before anything is deleted.
  if (CompletePendingFileSwap() == PendingSwap::kUntrusted) {
    Say(kUntrustedJournalText);
    return;
  }
  // 1. The record order is built afresh in record-number order.
  RunShellCommand("del "_cp + table + ".ind"_cp);
  if (FileExists(table + ".ind"_cp, 0)) {
    Say("Subor "_cp + table + ".ind sa neda zmazat, redefinicia sa nekonala."_cp);
    return;
  }
  // The filter's undo copy was an order of the old table: it goes with it.
  if (FileExists(table + "1.ind"_cp, 0)) RunShellCommand("del "_cp + table + "1.ind"_cp);
  auto names = ResolveNames(table);
  if (!names) {
    Say("Nemozny pristup na disk."_cp);
    return;
  }
  // 2. The old blinds are read whole; the new ones are written aside.
  auto old = ReadWholeFile(names->blinds);
  if (!old) {
    if (errno != ENOENT && errno != EISDIR) RuntimeError(DosErrorFromErrno(errno));
    Say("Subor zaluzie.dat nejestvuje, redefinicia sa nekonala."_cp);
    return;
  }
  std::vector<FileSwap> swaps = {{names->blindsAside, names->blinds}, {names->ordersAside, names->orders}};
  if (!PrepareFileSwap(swaps)) {
    Say("Subor zaluzie.$$$ sa neda vytvorit, redefinicia sa nekonala."_cp);
    return;
  }
  Step();
  int damagedChains = 0;
  const bool ticking = MessageBeepOn;
  std::optional<ShortString> failure = Redefine(table, *names, *old, swaps, damagedChains);
  MessageBeepOn = ticking;
  if (failure) {
    AbandonFileSwap(swaps);
    OpenTable(table);
    Say(*failure);
    return;
  }
  // The table is open again on its new file.
  OpenTable(table);
  ShowMessage(ShortString(), message_mode::kStand);
  if (damagedChains > 0)
    Say("Poskodene retazce zaluzii: "_cp + LongToText(damagedChains, 0) + ", skratene pri redefinicii."_cp);
}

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

// A file written aside, with the permissions of the file it will replace.
class AsideFile {
 public:
  bool Create(const fs::path& path, mode_t mode) {
    fd_ = storage::Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return fd_ >= 0 && fchmod(fd_, mode) == 0;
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

using Kind = RedefinitionOutcome::Kind;

RedefinitionOutcome Refused(const ShortString& reason) { return {Kind::kRefused, 0, {}, reason}; }
RedefinitionOutcome Failed(const ShortString& file, const ShortString& reason) {
  return {Kind::kFailed, 0, file, reason};
}

// Writes the new blinds and the orders' copy aside and puts both in place;
// nothing when that was completed, otherwise why it stopped (the caller then
// drops what was written aside).
std::optional<RedefinitionOutcome> Redefine(const ShortString& table, const Names& names,
                                            const std::vector<std::uint8_t>& old, std::vector<FileSwap>& swaps,
                                            RedefinitionWatcher& watcher, int& damagedChains) {
  const ShortString blindsAsideName = "zaluzie.$$$"_cp, ordersAsideName = table + ".$$1"_cp;
  AsideFile blindsAside;
  if (!blindsAside.Create(names.blindsAside, storage::ModeFor(names.blinds)))
    return Failed(blindsAsideName, "Subor zaluzie.$$$ sa neda vytvorit, redefinicia sa nekonala."_cp);
  watcher.Starting();
  OpenTable(table);
  watcher.TableOpened(table);
  const int field = FieldNumberByName("ZALUZIA"_cp);
  if (field == 0) return Refused("Tabulka "_cp + table + " nema pole ZALUZIA, redefinicia sa nekonala."_cp);
  const int width = TableFieldLength(field);

  const ShortString diskFull = "Malo miesta na disku, redefinicia sa nekonala."_cp;
  NewBlindsFile out(blindsAside);
  std::vector<bool> copied(old.size() / kRecordSize, false);
  const auto records = static_cast<std::int64_t>(copied.size());
  std::vector<Patch> patches;
  const int count = CurrentTable.RecordCount;
  patches.reserve(static_cast<std::size_t>(count));
  // The pass reads the chain start alone.
  const FieldPick chainStart{field};
  RecordReadRun reads;
  for (int p = 1; p <= count; ++p) {
    // A position whose record the file does not hold has no values of its own.
    if (!ReadPickedFieldsAt(table, static_cast<std::uint16_t>(p), chainStart)) continue;
    const std::uint16_t r = CurrentTable.CurrentRecordNumber;
    const std::int32_t first = TextToLong(FieldValues[static_cast<std::size_t>(field)]);
    watcher.OrderReached(p, count);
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
      watcher.PassStopped();
      return Refused("Pole ZALUZIA je prilis kratke pre cislo "_cp + LongToText(out.NextNumber(), 0) +
                     ", redefinicia sa nekonala."_cp);
    }
    patches.push_back({r, text.str()});
    ChainCopy copy = CopyChain(old, copied, first, out);
    if (copy.writeFailed) {
      watcher.PassStopped();
      return Failed(blindsAsideName, diskFull);
    }
    if (copy.damaged) ++damagedChains;
    Step();
  }
  watcher.PassStopped();
  if (!out.Flush() || !blindsAside.Close()) return Failed(blindsAsideName, diskFull);
  Step();

  // The orders table with the new chain starts, written aside whole.
  AsideFile ordersAside;
  if (!ordersAside.Create(names.ordersAside, storage::ModeFor(names.orders)) ||
      !CopyWithPatches(names.orders, ordersAside, patches, field) || !ordersAside.Close()) {
    return Failed(ordersAsideName, diskFull);
  }
  Step();
  if (!CommitFileSwap(swaps)) return Failed("zaluzie.dat"_cp, diskFull);
  Step();
  return std::nullopt;
}

// The screen of the work: the frame, the form with the order being copied,
// and the progress line, drawn when the screen is about to be shown (the
// last order whatever the time).
class RedefinitionScreen final : public RedefinitionWatcher {
 public:
  void Starting() override { DrawFrame(1, 1, 80, 24, " Redefinicia databazi "_cp, " ESC-Zrus "_cp, Settings.POZALU); }
  void TableOpened(const ShortString& table) override {
    table_ = table;
    LoadFormTemplate(table);
    // A tick for every order would keep the user waiting for minutes; the
    // run ticks once, at its end.
    MessageBeepOn = false;
  }
  void OrderReached(int position, int count) override {
    count_ = count;
    if (ProgressWorthShowing(static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(count))) Show(position);
    else unshown_ = position;
  }
  void PassStopped() override {
    if (unshown_ != 0) Show(unshown_);
  }

 private:
  // An order shown is read whole.
  void Show(int position) {
    ReadRecordAt(table_, static_cast<std::uint16_t>(position));
    PaintFormValues();
    Say(ProgressText(position, count_));
    unshown_ = 0;
  }
  ShortString table_;
  int count_ = 0, unshown_ = 0;
};

}  // namespace

RedefinitionOutcome RedefineBlinds(const ShortString& table, RedefinitionWatcher& watcher) {
  // A journal left alone blocks every swap: said before anything is deleted.
  if (CompletePendingFileSwap() == PendingSwap::kUntrusted) return Refused(kUntrustedJournalText);
  // 1. The record order is built afresh in record-number order.
  const ShortString order = table + ".ind"_cp;
  RunShellCommand("del "_cp + order);
  if (FileExists(order, 0)) return Failed(order, "Subor "_cp + order + " sa neda zmazat, redefinicia sa nekonala."_cp);
  // The filter's undo copy was an order of the old table: it goes with it.
  if (FileExists(table + "1.ind"_cp, 0)) RunShellCommand("del "_cp + table + "1.ind"_cp);
  auto names = ResolveNames(table);
  if (!names) return Refused("Nemozny pristup na disk."_cp);
  // 2. The old blinds are read whole; the new ones are written aside.
  auto old = ReadWholeFile(names->blinds);
  if (!old) {
    if (errno != ENOENT && errno != EISDIR) RuntimeError(DosErrorFromErrno(errno));
    return Refused("Subor zaluzie.dat nejestvuje, redefinicia sa nekonala."_cp);
  }
  std::vector<FileSwap> swaps = {{names->blindsAside, names->blinds}, {names->ordersAside, names->orders}};
  if (!PrepareFileSwap(swaps))
    return Failed("zaluzie.$$$"_cp, "Subor zaluzie.$$$ sa neda vytvorit, redefinicia sa nekonala."_cp);
  Step();
  int damagedChains = 0;
  std::optional<RedefinitionOutcome> failure = Redefine(table, *names, *old, swaps, watcher, damagedChains);
  if (failure) AbandonFileSwap(swaps);
  // The table is open again, on its new file when the work went through.
  OpenTable(table);
  if (failure) return *failure;
  if (damagedChains > 0) return {Kind::kChainsCut, damagedChains, {}, {}};
  return {};
}

RedefinitionOutcome RedefineBlinds(const ShortString& table) {
  RedefinitionWatcher unseen;
  return RedefineBlinds(table, unseen);
}

void RedefineDatabase() {
  const bool ticking = MessageBeepOn;
  RedefinitionScreen screen;
  const RedefinitionOutcome outcome = RedefineBlinds(Settings.ZALU_FOR, screen);
  MessageBeepOn = ticking;
  if (!outcome.Succeeded()) return Say(outcome.reason);
  ShowMessage(ShortString(), message_mode::kStand);
  if (outcome.kind == Kind::kChainsCut)
    Say("Poskodene retazce zaluzii: "_cp + LongToText(outcome.chainsCut, 0) + ", skratene pri redefinicii."_cp);
}

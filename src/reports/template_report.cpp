#include "reports/template_report.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "files/disk_message.h"
#include "formats/convert.h"
#include "formats/dos_text_lines.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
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

std::array<CumulationSlot, kCumulationSlots + 1> CumulationSlots;
int CumulationSlotCount = 0;

namespace {

constexpr std::size_t kImageWidth = 79;  // characters of a page-image line
constexpr int kWindowColumns = 78;       // the form window's width
constexpr char kFormFeed = 12;

ShortString WorkFileName(const ShortString& templateName) { return templateName + ".$$$"_cp; }

ShortString DiskErrorText() { return shared_text::DiskWriteError(); }

// ---- the cumulation template ----

bool StartsPlaceholder(const ShortString& line, std::size_t i) {
  return i + 2 < line.size() && line[i] == '$' && line[i + 1] == '(' && line[i + 2] == ':';
}

// Scans one body line into its 80-column work line. The placeholder state
// carries over line ends: a placeholder left open goes on into the next line.
class CumulationScanner {
 public:
  ShortString Scan(const ShortString& line, int bodyLine) {
    ShortString out = Spaces(static_cast<int>(kReportLineWidth));
    for (std::size_t i = 0; i < line.size(); ++i) {
      std::uint8_t ch = line[i];
      if (inside_) {
        if (ch == ')') inside_ = false;
        else if (slot_ != nullptr && slot_->name.size() < kCumulationNameLength) slot_->name += ch;
        continue;
      }
      if (StartsPlaceholder(line, i)) {
        Begin(static_cast<std::uint8_t>(i + 1), bodyLine);
        i += 2;
        continue;
      }
      if (i < kReportLineWidth) out[i] = ch;
    }
    return out;
  }

 private:
  // A placeholder beyond the tenth is blanked like the others but gets no slot.
  void Begin(std::uint8_t column, int bodyLine) {
    inside_ = true;
    slot_ = nullptr;
    if (CumulationSlotCount >= kCumulationSlots) return;
    slot_ = &CumulationSlots[static_cast<std::size_t>(++CumulationSlotCount)];
    slot_->column = column;
    slot_->line = bodyLine;
  }

  bool inside_ = false;
  CumulationSlot* slot_ = nullptr;
};

// ---- totals ----

struct SlotTotal {
  int field = 0;  // the slot's field in the open table; 0: none
  bool isDate = false;
  double sum = 0;
  ShortString earliest = ShortString::Repeat(8, 0xFF);  // above every date
  ShortString latest = "00000000"_cp;                   // no date seen yet
};

using Totals = std::array<SlotTotal, kCumulationSlots + 1>;

// The slots' fields are looked up once: the table stays the same for the run.
Totals StartTotals() {
  Totals totals;
  for (int s = 1; s <= kCumulationSlots; ++s) {
    const CumulationSlot& slot = CumulationSlots[static_cast<std::size_t>(s)];
    SlotTotal& total = totals[static_cast<std::size_t>(s)];
    total.field = slot.name.empty() ? 0 : FieldNumberByName(slot.name);
    total.isDate = total.field != 0 && TableFieldType(total.field) == 'D';
  }
  return totals;
}

void AddRecordToTotals(Totals& totals) {
  for (int s = 1; s <= kCumulationSlots; ++s) {
    SlotTotal& total = totals[static_cast<std::size_t>(s)];
    if (total.field == 0) continue;
    const ShortString& value = FieldValues[static_cast<std::size_t>(total.field)];
    if (!total.isDate) {
      total.sum += TextToReal(value);
    } else if (value.size() >= 7 && value[6] != ' ') {  // a day digit: the date is not blank
      if (total.earliest > value) total.earliest = value;
      if (total.latest < value) total.latest = value;
    }
  }
}

ShortString TotalText(const SlotTotal& total) {
  if (total.latest != "00000000"_cp)
    return DbfDateToDisplay(total.earliest) + " - "_cp + DbfDateToDisplay(total.latest);
  return RealToText(total.sum, 9);
}

// Puts text into line from column on (1-based); nothing goes past column 80.
// A line shorter than the text's end is filled up with blanks first.
void PutText(ShortString& line, std::size_t column, const ShortString& text) {
  if (column == 0 || text.empty()) return;
  const std::size_t last = std::min(column + text.size() - 1, kReportLineWidth);
  if (column > last) return;
  if (line.size() < last) {
    std::memset(line.data() + line.size(), ' ', last - line.size());
    line.resize(last);
  }
  std::memcpy(line.data() + column - 1, text.data(), last - column + 1);
}

// The work file's lines with the totals put in. At least one line: an empty
// work file gives a single empty line.
void WriteCumulationBlock(ReportFile& report, const ShortString& templateName, const Totals& totals) {
  TextLineReader work;
  if (!work.Open(WorkFileName(templateName))) return;
  int number = 0;
  do {
    ShortString line = work.ReadLine();
    ++number;
    for (int s = 1; s <= kCumulationSlots; ++s) {
      const CumulationSlot& slot = CumulationSlots[static_cast<std::size_t>(s)];
      if (slot.line == number) PutText(line, slot.column + 1u, TotalText(totals[static_cast<std::size_t>(s)]));
    }
    report.WriteLine(line);
  } while (!work.AtEnd());
}

// ---- the page image ----

struct PlacedValue {
  int row = 0;
  std::size_t column = 0;  // where the value's first character goes on paper
  int field = 0;
  bool isDate = false;
};

using PageImage = std::vector<ShortString>;  // index 0 unused; lines 1..D

// The painted form as text, read back from the window.
PageImage TakePageImage(int rows) {
  PageImage image(static_cast<std::size_t>(rows) + 1);
  for (int i = 1; i <= rows; ++i) {
    ShortString& line = image[static_cast<std::size_t>(i)] = Spaces(static_cast<int>(kImageWidth));
    std::uint8_t attribute = 0;
    for (int j = 1; j <= kWindowColumns; ++j) line[static_cast<std::size_t>(j - 1)] = ReadScreenCell(j, i, attribute);
  }
  return image;
}

// The form's fields, each one column to the right of where the screen shows it.
std::vector<PlacedValue> PlacedValues(int rows) {
  std::vector<PlacedValue> placed;
  for (int i = 1; i <= kFormItemSlots; ++i) {
    const FormItem& item = FormItems[static_cast<std::size_t>(i)];
    if (item.field == 0 || item.row < 1 || item.row > rows) continue;
    placed.push_back({item.row, item.column + 1u, item.field, TableFieldType(item.field) == 'D'});
  }
  return placed;
}

// Every value is written at its full width, so it covers the previous record's.
void FillRecordImage(PageImage& image, const std::vector<PlacedValue>& placed) {
  for (const PlacedValue& value : placed) {
    const ShortString& stored = FieldValues[static_cast<std::size_t>(value.field)];
    PutText(image[static_cast<std::size_t>(value.row)], value.column, value.isDate ? DbfDateToDisplay(stored) : stored);
  }
}

// ---- the run ----

// With a cumulation template the user chooses between the whole report and
// the cumulation block alone.
bool AskWholeReport(const ShortString& templateName) {
  if (!FileExists(templateName + ".kum"_cp, 0)) return true;
  return AnsweredYes("Len kumulacie, alebo celu zostavu. Celu zostavu [A/..]"_cp);
}

void ShowProgress(std::uint32_t position, std::uint32_t count) {
  auto percent = static_cast<std::int32_t>(std::lround(100.0 * position / count));
  ShowMessage("Veta č:"_cp + LongToText(static_cast<std::int32_t>(position), 3) + "  z celkového počtu:"_cp +
                  LongToText(static_cast<std::int32_t>(count), 3) + ". Percentuálne:"_cp + LongToText(percent, 3) +
                  "%"_cp,
              message_mode::kStand);
}

// True when the waiting key is Esc; any other waiting key is read and dropped.
bool EscPressed() {
  if (!KeyWaiting()) return false;
  std::uint8_t key = ReadKeyCode();
  if (key == 0) ReadKeyCode();
  return key == kKeyEsc;
}

class ReportRun {
 public:
  ReportRun(const ShortString& templateName, const ShortString& title, const ShortString& reportName)
      : templateName_(templateName), title_(title), report_(reportName) {}

  // True when the report is written (whole, or up to an Esc) and can be shown.
  bool Write() {
    DrawFrame(1, 1, 80, 24, " Zostavy formulár "_cp, ShortString(), Settings.POZALU);
    OpenTable(Settings.ZALU_FOR);
    ReadRecordAt(Settings.ZALU_FOR, 1);
    if (!LoadFormTemplate(templateName_)) return false;
    if (!ParseCumulationTemplate(templateName_)) return DiskError();
    rows_ = LoadedFormRows();
    const bool whole = AskWholeReport(templateName_);
    Totals totals = StartTotals();
    image_ = TakePageImage(rows_);
    placed_ = PlacedValues(rows_);

    // Written beside its name and put in place when whole (or up to an Esc):
    // a run cut off by a full disk or a kill keeps the report there before.
    if (!report_.Replace()) return DiskError();
    MessageBeepOn = false;
    StartReportPage(page_, lineCount_, report_, title_);

    // Cut off (a full disk, a closed window): the report of before stays.
    if (!WriteRecords(whole, totals)) {
      RunShellCommand("del "_cp + WorkFileName(templateName_));
      return false;
    }

    WriteCumulationBlock(report_, templateName_, totals);
    RunShellCommand("del "_cp + WorkFileName(templateName_));
    report_.WriteLine(std::string(1, kFormFeed));
    if (!report_.Commit()) return DiskError();
    return true;
  }

 private:
  // Every position of the record order, until an Esc; false when a write
  // failed or the program was asked to end meanwhile (the window closed).
  bool WriteRecords(bool whole, Totals& totals) {
    const std::uint32_t count = CurrentTable.RecordCount;
    RecordReadRun reads;
    for (std::uint32_t p = 1; p <= count; ++p) {
      if (ProgressWorthShowing(p, count)) ShowProgress(p, count);
      ReadRecordAt(Settings.ZALU_FOR, static_cast<std::uint16_t>(p));
      AddRecordToTotals(totals);
      FillRecordImage(image_, placed_);
      if (whole && !WriteRecordImage()) return false;
      if (EscPressed()) {
        if (EndRequested()) return false;
        ShowMessage(ShortString(), message_mode::kClear);
        ShowMessage("Prerušené užívateľom !!!"_cp, message_mode::kStand);
        break;
      }
    }
    return true;
  }

  bool DiskError() {
    ShowMessage(DiskErrorText(), message_mode::kWaitKey);
    return false;
  }

  // The lines reach the operating system a block at a time; a block that
  // does not ends the run at the record that handed it over.
  bool WriteRecordImage() {
    for (int i = 1; i <= rows_; ++i) report_.WriteLine(image_[static_cast<std::size_t>(i)]);
    if (report_.Failed()) return DiskError();
    lineCount_ = static_cast<std::int16_t>(lineCount_ + rows_);
    if (lineCount_ + rows_ > Settings.FAX_DLZ) StartReportPage(page_, lineCount_, report_, title_);
    return report_.IsOpen();  // closed: the page header has shown the message
  }

  ShortString templateName_, title_;
  ReportFile report_;
  int rows_ = 0;
  PageImage image_;
  std::vector<PlacedValue> placed_;
  std::int16_t page_ = 0, lineCount_ = 0;
};

}  // namespace

bool ParseCumulationTemplate(const ShortString& templateName) {
  ReportFile work(WorkFileName(templateName));
  bool created = work.Rewrite();
  TextLineReader source;
  bool opened = source.Open(templateName + ".kum"_cp);
  ResetTemplateReportState();
  if (!opened) return true;
  if (!created) return false;

  CumulationScanner scanner;
  ShortString line;
  int bodyLine = 0;
  while (source.Next(line)) {
    // Only the leading "@" lines are headers; later ones belong to the body.
    if (bodyLine == 0 && !line.empty() && line[0] == '@') continue;
    work.WriteLine(scanner.Scan(line, ++bodyLine));
  }
  return work.Close();
}

bool WriteTemplateReport(const ShortString& templateName, const ShortString& title, const ShortString& reportName) {
  return ReportRun(templateName, title, reportName).Write();
}

void RunTemplateReport(const ShortString& templateName, const ShortString& title) {
  ShortString reportName = "zostavy\\z"_cp + TodayText(2) + ".txt"_cp;
  if (!WriteTemplateReport(templateName, title, reportName)) return;
  ViewFile(reportName, Settings.LAV_KRAJ, Settings.FTLAC, Settings.PTLAC, "LPT1"_cp);
  ShowMessage(ShortString(), message_mode::kClear);
}

void ResetTemplateReportState() {
  CumulationSlots.fill(CumulationSlot{});
  CumulationSlotCount = 0;
}

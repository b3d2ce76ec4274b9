/*
 * Puts the program's global state back between in-process tests and supplies the scripted terminal
 * they run on. ResetAllState calls the reset of one module after another and ends by installing a
 * fresh terminal, which this file owns and the program reaches by a plain pointer. ScreenTest does
 * this before and after a test, then detaches the terminal.
 */
#include "reset_state.h"

#include <memory>

#include "config/settings_record.h"
#include "files/device_map.h"
#include "files/fault_point.h"
#include "files/storage.h"
#include "forms/form_template.h"
#include "lists/code_list_picker.h"
#include "orders/filter.h"
#include "printing/printer.h"
#include "process/memory.h"
#include "process/shell_command.h"
#include "reports/template_report.h"
#include "reports/viewer.h"
#include "table/record_order.h"
#include "table/table.h"
#include "terminal/console.h"
#include "terminal/reporter.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {
std::unique_ptr<ScriptedTerminal> installed;
}

ScriptedTerminal& ResetAllState() {
  ResetConsoleState();
  ResetMemoryState();
  ResetDeviceMapState();
  InstallFaultHandler(nullptr);
  storage::ResetStorageState();
  ResetWindowState();
  ResetShellCommandState();
  ResetSettingsState();
  ResetFormState();
  ResetViewerState();
  ResetPrinterState();
  ResetTemplateReportState();
  ResetCodeListPickerState();
  ResetFilterState();
  ResetTableState();
  ResetRecordOrderState();
  return InstallFreshTerminal();
}

void ResetAllStateWithoutAScreen() {
  // The full reset ends by installing a terminal and the screen's reporter, so they are taken out
  // after it.
  ResetAllState();
  InstallTerminal(nullptr);
  InstallReporter(nullptr);
  InstallLineWriter(nullptr);
}

ScriptedTerminal& InstallFreshTerminal() {
  auto fresh = std::make_unique<ScriptedTerminal>();
  fresh->setDate(*MakeSystemDate(1995, 3, 6));
  fresh->setOnKeysRanOut([] { throw KeysRanOut{}; });
  fresh->setRecording(true);
  InstallTerminal(fresh.get());
  ReportThroughTheScreen();
  // The old terminal is destroyed here, after the new one has taken its place; references to the
  // old one end with it.
  installed = std::move(fresh);
  return *installed;
}

void ScreenTest::SetUp() { terminal_ = &ResetAllState(); }

// Tests that do not reset find the state as a program's start leaves it.
void ScreenTest::TearDown() {
  ResetAllState();
  InstallTerminal(nullptr);
}

void ScreenTest::PushKeys(std::string_view script) {
  ParsedKeyScript parsed = ParseKeyScript(script);
  // ASSERT_TRUE leaves only PushKeys, with no keys added; the calling test runs on.
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  terminal_->addSteps(parsed.steps);
}

std::string ScreenTest::Row(int row) const { return ScreenRowUtf8(ConsoleScreen(), row); }

std::string ScreenTest::Text(int column, int row, int length) const {
  std::string text;
  // Cells past the last column are left out, so the text can be shorter than length.
  for (int x = column; x < column + length && x <= Screen::kColumns; ++x)
    cp852::AppendUtf8(text, cp852::ScreenGlyph(ConsoleScreen().at(x, row).ch));
  return text;
}

const Cell& ScreenTest::At(int column, int row) const { return ConsoleScreen().at(column, row); }

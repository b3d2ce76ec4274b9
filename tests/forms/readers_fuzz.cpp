// libFuzzer target: arbitrary bytes as a form template and its field-order
// file, a help file, a code list, a blind items file, a device map and a key
// script, each read as the program reads it.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "config/settings_record.h"
#include "files/device_map.h"
#include "formats/convert.h"
#include "forms/form_template.h"
#include "harness/key_script.h"
#include "harness/scripted_terminal.h"
#include "help/help.h"
#include "lists/blind_items.h"
#include "lists/code_list_picker.h"
#include "table/table.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

// Thrown from the terminal's keys-ran-out hook, so a reader that still wants a key after the
// script ends unwinds to the catch in the target instead of waiting forever.
struct KeysRanOut {};

void Write(const char* name, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are on file before a
  // reader opens it.
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

void UseKeys(ScriptedTerminal& terminal, const char* script) { terminal.addSteps(ParseKeyScript(script).steps); }

void UseFormFields() {
  CurrentTable = TableState{};
  const char* names[] = {"MENO", "DEALER", "DATUM"};
  CurrentTable.FieldCount = 3;
  for (int i = 0; i < 3; ++i) {
    // Slot 0 stays unused. The longest name, DEALER, has 6 bytes and so cannot reach byte 11,
    // which is set next.
    auto& b = CurrentTable.Descriptors[static_cast<std::size_t>(i + 1)].bytes;
    std::memcpy(b.data(), names[i], std::strlen(names[i]));
    b[11] = 'C';
    b[16] = 8;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Runs once per process: all inputs share one folder, and the relative file names below land in
  // it. The pattern is an array because mkdtemp overwrites its X characters.
  static bool inFolder = [] {
    char pattern[] = "/tmp/lamelio-readers-fuzz-XXXXXX";
    return mkdtemp(pattern) && chdir(pattern) == 0;
  }();
  if (!inFolder) std::abort();
  static ScriptedTerminal terminal;
  static bool installed = [] {
    terminal.setOnKeysRanOut([] { throw KeysRanOut{}; });
    InstallTerminal(&terminal);
    return true;
  }();
  (void)installed;

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ParseKeyScript(bytes);

  Write("lamelio.map", bytes);
  ResetDeviceMapState();
  PrinterDevice();
  DeviceMapProblems();

  ResetSettingsState();
  ResetWindowState();
  SetActiveWindow(2, 2, 79, 23);
  Settings.PORADIE = "poradie.dat"_cp;
  Settings.POC_FZAL = 9;
  UseFormFields();
  // An odd size gives the extra byte to the order file: 5 bytes split into 2 and 3.
  Write("t.frm", bytes.substr(0, size / 2));
  Write("poradie.dat", bytes.substr(size / 2));
  LoadFormTemplate("t"_cp);

  // If the help runs out of keys, the code list is skipped for this input.
  try {
    Write("help.dat", bytes);
    UseKeys(terminal, "PgDn PgDn PgUp x Esc");
    ShowHelp(static_cast<std::int16_t>(size % 4));

    Write("dealer", bytes);
    ShortString second, name;
    UseKeys(terminal, "Down Down Del Up Esc");
    CodeListPicker("Dealeri"_cp, "dealer"_cp, second, name, false, 0, 0);
  } catch (KeysRanOut&) {
  }

  Write("zaluzie.dat", bytes);
  double area = 0, pieces = 0;
  // The loop runs at least once, even for empty input, and its last value is the number of whole
  // items.
  for (std::int32_t head = 0; head <= static_cast<std::int32_t>(size / kBlindItemSize); ++head)
    ShowBlindSummary(LongToText(head, 0), area, pieces);
  return 0;
}

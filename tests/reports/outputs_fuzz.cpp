// libFuzzer target: arbitrary bytes as the files that the FAX orders, the
// wages and the order register read. Byte 0 chooses the file, the next
// bytes a few settings and field values, the rest is the file:
//   0  fax.dat, the FAX counter
//   1  a FAX work file of 27-byte items, made into a sheet
//   2  zaluzie.dat, whose chains the FAX selection follows from three orders
//   3  the dealers' code list, counted into a wage statement
//   4  the orders table, paged through in the order register
//   5  a cumulation template, parsed and totalled in a template report
// The other files are small and sound, so that the program's own fatal
// ends (a missing table) are not met.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings_record.h"
#include "files/device_map.h"
#include "files/file_changes.h"
#include "forms/form_template.h"
#include "harness/key_script.h"
#include "harness/scripted_terminal.h"
#include "lists/code_list_picker.h"
#include "orders/order_register.h"
#include "process/memory.h"
#include "process/shell_command.h"
#include "reports/fax_orders.h"
#include "reports/fax_sheet.h"
#include "reports/template_report.h"
#include "reports/viewer.h"
#include "reports/wages.h"
#include "table/table.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

struct KeysRanOut {};

void Write(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

struct Field {
  const char* name;
  char type;
  int length;
};

// A dBASE III table of the fields, one record per row of values.
std::string Table(const std::vector<Field>& fields, const std::vector<std::vector<std::string>>& rows) {
  std::string header(32 * (fields.size() + 1) + 1, '\0');
  int length = 1;
  for (const Field& f : fields) length += f.length;
  header[0] = 0x03;
  header[4] = static_cast<char>(rows.size());
  header[8] = static_cast<char>(header.size() & 0xFF), header[9] = static_cast<char>(header.size() >> 8);
  header[10] = static_cast<char>(length & 0xFF), header[11] = static_cast<char>(length >> 8);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::memcpy(&header[32 * (i + 1)], fields[i].name, std::strlen(fields[i].name));
    header[32 * (i + 1) + 11] = fields[i].type;
    header[32 * (i + 1) + 16] = static_cast<char>(fields[i].length);
  }
  header.back() = 0x0D;
  for (const auto& row : rows) {
    header += ' ';
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string v = row[i].substr(0, static_cast<std::size_t>(fields[i].length));
      header += std::string(static_cast<std::size_t>(fields[i].length) - v.size(), ' ') + v;
    }
  }
  return header + '\x1A';
}

const std::vector<Field> kOrderFields = {{"POR_CIS", 'N', 5}, {"ZMAZ", 'C', 1},   {"S", 'C', 1},   {"SYMC", 'C', 5},
                                         {"DEALER", 'N', 3},  {"NAKL_D", 'N', 8}, {"FAX", 'N', 5}, {"ZALUZIA", 'N', 6}};

void OrdersTable(const std::uint8_t* values) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 3; ++r)
    rows.push_back({std::to_string(r + 1), values[r] & 0x80 ? "A" : " ", "K", std::to_string(95000 + r),
                    std::to_string(static_cast<int>(values[r] % 8) - 1), std::to_string(values[r] * 1.25), "3",
                    std::to_string(values[r] % 64)});
  Write("zakazky.dbf", Table(kOrderFields, rows));
  std::remove("zakazky.ind");
}

void Reset(ScriptedTerminal& terminal, const char* keys) {
  ResetConsoleState();
  ResetMemoryState();
  ResetDeviceMapState();
  ResetWindowState();
  ResetShellCommandState();
  ResetSettingsState();
  ResetFormState();
  ResetViewerState();
  ResetCodeListPickerState();
  ResetTableState();
  ResetTemplateReportState();
  NoteFilesMayHaveChanged();
  Settings.ZALU_FOR = "zakazky"_cp;
  Settings.FAX_DLZ = 60;
  Settings.FAX_SIR = 80;
  terminal.addSteps(ParseKeyScript(keys).steps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool inFolder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lamelio-outputs-fuzz-XXXXXX";
    // Commands through the interpreter do nothing here: the files they
    // would delete are written again for every input.
    setenv("COMSPEC", "/bin/true", 1);
    return mkdtemp(pattern.data()) && chdir(pattern.c_str()) == 0 && system("mkdir -p faxy mzdy zostavy") == 0;
  }();
  if (!inFolder) std::abort();
  static ScriptedTerminal terminal;
  static bool installed = [] {
    terminal.setOnKeysRanOut([] { throw KeysRanOut{}; });
    InstallTerminal(&terminal);
    return true;
  }();
  (void)installed;
  if (size < 4) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  Reset(terminal, "Esc Esc Esc Esc");
  Write("zaluzie.dat", std::string(27, '\0'));
  OrdersTable(data + 1);

  try {
    switch (data[0] % 6) {
      case 0:
        Write("fax.dat", rest);
        ReadCounterFile("fax.dat"_cp);
        break;
      case 1:
        Settings.FAX_SIR = data[1];
        Settings.FAX_DLZ = data[2];
        Write("f.$$1", rest);
        if (FaxPageProblem(data[3] % 3).size() == 0)
          WriteFaxSheet("f.$$1"_cp, "faxy\\f.txt"_cp, 3, static_cast<std::uint8_t>(data[3] % 3));
        break;
      case 2: {
        Write("zaluzie.dat", rest);
        SelectFaxItems(3, "f"_cp);
        break;
      }
      case 3:
        Write("dealer", rest);
        Reset(terminal, "\"A\"");
        WriteWageStatement("dealer"_cp, 2);
        break;
      case 5:
        Write("t.kum", rest);
        Write("t.frm", " $(:POR_CIS) $(:NAKL_D) $(:S)\r\n");
        Reset(terminal, data[1] & 1 ? "\"A\"" : "\"n\"");
        SetActiveWindow(2, 2, 79, 23);
        WriteTemplateReport("t"_cp, "Zostava"_cp, "zostavy\\z.txt"_cp);
        break;
      default: {
        std::vector<std::uint8_t> head(rest.begin(), rest.begin() + std::min(rest.size(), kHeaderBytesToCheck));
        std::int16_t fields = 0;
        if (CheckTableHeader(head, rest.size(), fields)) return 0;  // the program would end with a message
        const unsigned recordLength = head[10] | (head[11] << 8);
        if (recordLength + 1 > 65536 / 2) return 0;  // too long for the memory: it would end with a message too
        Write("zakazky.dbf", rest);
        Write("zakazky.frm", " Zakazka $(:POR_CIS)  $(:MENO)\r\n Cena $(:CENA) $(:ZALOHA)\r\n");
        Reset(terminal, "PgUp PgUp PgDn PgDn PgUp Esc");
        SetRecordCacheBudget(65536);
        OrderRegister();
      }
    }
  } catch (KeysRanOut&) {}
  return 0;
}

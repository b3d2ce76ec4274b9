// The demo's settings form: which fields Ctrl with a letter reaches, and that
// its comment names the others truthfully.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "forms/form_template.h"
#include "support/reset_state.h"
#include "support/scenario.h"
#include "support/scratch_folder.h"
#include "table/table.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

std::string FieldName(int field) {
  const auto& b = CurrentTable.Descriptors[static_cast<std::size_t>(field)].bytes;
  std::string name(reinterpret_cast<const char*>(b.data()), 11);
  return name.substr(0, name.find('\0'));
}

TEST(DemoSettingsForm, EveryLetterThatCtrlCanSendLeadsToOneField) {
  ScratchFolder scratch;
  InstallSettingsTable(scratch.work());
  ResetAllState();
  SetActiveWindow(2, 2, 79, 23);
  OpenTable("option"_cp);
  ASSERT_TRUE(LoadFormTemplate("option"_cp));

  std::set<std::string> onForm, withoutLetter;
  std::set<char> letters;
  for (int i = 1; i <= kFormItemSlots && FormItems[static_cast<std::size_t>(i)].field != 0; ++i) {
    const FormItem& item = FormItems[static_cast<std::size_t>(i)];
    std::string name = FieldName(item.field);
    onForm.insert(name);
    if (item.hotKey == ' ') {
      withoutLetter.insert(name);
      continue;
    }
    SCOPED_TRACE(name);
    // Ctrl+H, I, J and M arrive as Backspace, Tab and Enter.
    EXPECT_EQ(std::string("HIJM").find(static_cast<char>(item.hotKey)), std::string::npos);
    EXPECT_TRUE(letters.insert(static_cast<char>(item.hotKey)).second) << "a second field with " << item.hotKey;
  }
  EXPECT_EQ(onForm.size(), static_cast<std::size_t>(CurrentTable.FieldCount));
  EXPECT_EQ(letters.size(), 22u);  // every letter but H, I, J and M

  // The comment lists, by key, the fields that only Up and Down reach.
  std::ifstream form(std::string(LAMELIO_SOURCE_DIR) + "/data/option.frm");
  std::set<std::string> named;
  std::regex key("\\b[A-Z][A-Z_]{3,}\\b");
  for (std::string line; std::getline(form, line);) {
    if (!line.starts_with("@")) continue;
    for (std::sregex_iterator m(line.begin(), line.end(), key), end; m != end; ++m)
      if (onForm.count(m->str())) named.insert(m->str());
  }
  EXPECT_EQ(named, withoutLetter);
}

}  // namespace

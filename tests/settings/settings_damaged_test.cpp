// A truncated option table: loading the settings ends with the table's
// message, or takes what the file holds and the defaults for the rest.

#include <gtest/gtest.h>

#include "config/settings_record.h"
#include "settings/settings_table.h"
#include "support/table_fixture.h"
#include "text/cp852.h"

namespace {

class SettingsDamagedTest : public TableTest {
 protected:
  void TearDown() override {
    ResetSettingsState();
    TableTest::TearDown();
  }
};

void LoadShowingOutput() {
  dup2(2, 1);
  LoadSettings();
}

TEST_F(SettingsDamagedTest, EveryPrefixOfTheOptionTableEndsClearlyOrLoads) {
  const std::string whole = MakeDbf({{"POMEST", 'C', 3}, {"DOBA_DOD", 'N', 2}}, {"  3 9"});
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string prefix = whole.substr(0, length);
    WriteFile("option.dbf", prefix);
    std::filesystem::remove("option.ind");
    ResetTableState();
    ResetSettingsState();
    if (length < 32 * 3 + 1) {
      EXPECT_EXIT(LoadShowingOutput(), ::testing::ExitedWithCode(kBadTableExitCode), "Subor option\\.dbf ");
      continue;
    }
    LoadSettings();
    bool recordThere = length >= 97 + 6;
    EXPECT_EQ(Settings.POMEST, recordThere ? 3 : 0);  // blanks read as 0
    EXPECT_EQ(Settings.DOBA_DOD, recordThere ? 8 : 20);  // kept less one; blanks: the default
    EXPECT_EQ(ReadFile("option.dbf"), prefix);
  }
}

}  // namespace

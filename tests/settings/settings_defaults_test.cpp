// The defaults put into option fields of other widths than their texts.
#include <gtest/gtest.h>

#include <string>

#include "support/open_fields.h"
#include "forms/table_fields.h"
#include "config/settings_record.h"
#include "settings/settings_table.h"
#include "support/reset_state.h"

namespace {

class SettingsDefaultsTest : public ScreenTest {};

TEST_F(SettingsDefaultsTest, DefaultsFillTheirFieldsExactly) {
  UseFields({{"POMEST", 'C', 3, 0}, {"DOBA_DOD", 'N', 2, 0}, {"PORADIE", 'C', 10, 0}, {"CEN_DEA", 'N', 3, 0}});
  // Earlier values wider than the defaults: none of their bytes may stay behind.
  FieldValueOf(1) = ShortString::FromBytes("143");
  FieldValueOf(3) = ShortString::FromBytes("zoradenie1");
  SetDefaultSettings();
  EXPECT_EQ(FieldValueOf(1).str(), " 7 ");
  EXPECT_EQ(FieldValueOf(2).str(), "21");  // " 21" in two characters: the number itself
  EXPECT_EQ(FieldValueOf(3).str(), "poradie   ");
  EXPECT_EQ(FieldValueOf(4).str(), " 25");

  ApplySettings();
  EXPECT_EQ(Settings.POMEST, 7);
  EXPECT_EQ(Settings.DOBA_DOD, 20);
}

}  // namespace

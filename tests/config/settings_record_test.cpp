/*
 * Checks how the texts stored for the settings become values in the global Settings record and the
 * ConfirmExit flag. Most tests run a table of cases: look a key up by name, apply a text, then
 * compare both the returned verdict and the value held. The last one applies a whole set at once
 * through a lookup function. Since the results land in globals, the fixture resets them before and
 * after each test.
 */
#include "config/settings_record.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "text/cp852.h"

namespace {

class SettingsRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSettingsState(); }
  void TearDown() override { ResetSettingsState(); }
};

// The name must be one that FindSettingKey knows, because the result is used as a reference even
// after the failure is recorded.
const SettingKey& Key(std::string_view name) {
  const SettingKey* key = FindSettingKey(name);
  EXPECT_NE(key, nullptr) << name;
  return *key;
}

TEST_F(SettingsRecordTest, NumbersAreHeldInRangeOrFallBack) {
  struct Case {
    const char* key;
    const char* stored;
    // A pointer to member, so that one loop can check a different field in each row.
    std::uint8_t SettingsRecord::*field;
    int held;
    // The expected return value: false when the stored text was refused and a substitute is held.
    bool usable;
  };
  // DOBA_DOD is held as the entered number minus 1, so 1 to 256 fill the byte as 0 to 255. Blanks
  // read as 0, which PTLAC accepts but DOBA_DOD refuses; its default 21 is then held as 20.
  const Case cases[] = {
      {"POMEST", " 7", &SettingsRecord::POMEST, 7, true},
      {"FVZALU", "16", &SettingsRecord::FVZALU, 16, true},  // above 15: held as entered
      {"PTLAC", "", &SettingsRecord::PTLAC, 0, true},       // empty reads as 0
      {"FTLAC", "255", &SettingsRecord::FTLAC, 255, true},
      {"FTLAC", "256", &SettingsRecord::FTLAC, 15, false},  // out of range: the default
      {"POZALU", "-1", &SettingsRecord::POZALU, 8, false},
      {"CEN_DEA", "999", &SettingsRecord::CEN_DEA, 25, false},
      {"CEN_MON", " 40", &SettingsRecord::CEN_MON, 40, true},
      {"FAX_SIR", "300", &SettingsRecord::FAX_SIR, 255, false},  // no default: the nearest valid value
      {"FAX_DLZ", "-5", &SettingsRecord::FAX_DLZ, 0, false},
      {"FAX_DLZ", " 66", &SettingsRecord::FAX_DLZ, 66, true},
      {"DOBA_DOD", "14", &SettingsRecord::DOBA_DOD, 13, true},  // held minus 1
      {"DOBA_DOD", "1", &SettingsRecord::DOBA_DOD, 0, true},
      {"DOBA_DOD", "256", &SettingsRecord::DOBA_DOD, 255, true},
      {"DOBA_DOD", "257", &SettingsRecord::DOBA_DOD, 20, false},
      {"DOBA_DOD", "0", &SettingsRecord::DOBA_DOD, 20, false},
      {"DOBA_DOD", "   ", &SettingsRecord::DOBA_DOD, 20, false},  // empty reads as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = \"" + c.stored + "\"");
    // No row expects 123, so a field that was not written cannot pass by chance.
    Settings.*(c.field) = 123;
    EXPECT_EQ(ApplySettingText(Key(c.key), ShortString::FromBytes(c.stored)), c.usable);
    EXPECT_EQ(Settings.*(c.field), c.held);
  }
}

TEST_F(SettingsRecordTest, NamesTakeTheFirstWord) {
  struct Case {
    const char* key;
    ShortString stored;
    ShortString SettingsRecord::*field;
    ShortString held;
  };
  // The word ends at the first blank, so a leading blank gives an empty name, still reported as
  // usable. PORADIE also gets ".dat" added.
  const Case cases[] = {
      {"ZALU_FOR", "zakazky   "_cp, &SettingsRecord::ZALU_FOR, "zakazky"_cp},
      {"ZALU_FOR", "zakazky stare"_cp, &SettingsRecord::ZALU_FOR, "zakazky"_cp},
      {"ZOST_FOR", "  montaz"_cp, &SettingsRecord::ZOST_FOR, ""_cp},
      {"KUMU_FOR", "kumul"_cp, &SettingsRecord::KUMU_FOR, "kumul"_cp},
      {"PORADIE", "poradie"_cp, &SettingsRecord::PORADIE, "poradie.dat"_cp},
      {"PORADIE", "moje  "_cp, &SettingsRecord::PORADIE, "moje.dat"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_TRUE(ApplySettingText(Key(c.key), c.stored));
    EXPECT_EQ(Settings.*(c.field), c.held);
  }
}

TEST_F(SettingsRecordTest, OnlyAnNAloneSwitchesTheExitQuestionOff) {
  // The text is compared whole: "n" followed by a blank still leaves the question on.
  const std::pair<ShortString, bool> cases[] = {
      {"n"_cp, false}, {"N"_cp, false}, {"n "_cp, true}, {"A"_cp, true}, {" "_cp, true}, {""_cp, true}, {"no"_cp, true},
  };
  for (const auto& [stored, confirm] : cases) {
    SCOPED_TRACE("\"" + stored.str() + "\"");
    // Starts from the opposite value, so the check passes only if the flag was really written.
    ConfirmExit = !confirm;
    EXPECT_TRUE(ApplySettingText(Key("KONIEC"), stored));
    EXPECT_EQ(ConfirmExit, confirm);
  }
}

TEST_F(SettingsRecordTest, DefaultTextsAndTheirValues) {
  // 26 keys with a default listed below and 6 without.
  ASSERT_EQ(SettingKeys().size(), 32u);
  // The leading blanks count, as the texts are compared exactly.
  const std::map<std::string, std::string> expected = {
      {"POMEST", " 7"},  {"FOMEST", "15"},   {"PNMEST", " 7"},  {"FNMEST", "15"},  {"PVMEST", " 4"},
      {"FVMEST", " 0"},  {"POZALU", " 8"},   {"FOZALU", " 3"},  {"PNZALU", " 7"},  {"FNZALU", " 8"},
      {"PVZALU", " 4"},  {"FVZALU", "15"},   {"PVHELP", " 7"},  {"FVHELP", "14"},  {"PNHELP", " 0"},
      {"FNHELP", "15"},  {"PTLAC", " 0"},    {"FTLAC", "15"},   {"DOBA_DOD", " 21"}, {"PORADIE", "poradie"},
      {"POC_FZAL", " 9"}, {"FAX_TYP", " 2"}, {"CEN_DEA", " 25"}, {"CEN_MER", " 10"}, {"CEN_MON", " 19"},
      {"LAV_KRAJ", " 6"},
  };
  for (const SettingKey& key : SettingKeys()) {
    SCOPED_TRACE(std::string(key.name));
    auto it = expected.find(std::string(key.name));
    // A key with a default that is not listed above fails here, so the table has to grow with the
    // keys.
    if (it == expected.end()) {
      EXPECT_FALSE(key.defaultText.has_value());  // FAX_SIR, FAX_DLZ, the three names, KONIEC
    } else {
      // Stops the test here, because the next lines read the value.
      ASSERT_TRUE(key.defaultText.has_value());
      EXPECT_EQ(key.defaultText->str(), it->second);
      EXPECT_TRUE(ApplySettingText(key, *key.defaultText));
    }
  }
  EXPECT_EQ(Settings.DOBA_DOD, 20);
  EXPECT_EQ(Settings.FVHELP, 14);
  EXPECT_EQ(Settings.LAV_KRAJ, 6);
  EXPECT_EQ(Settings.PORADIE, "poradie.dat"_cp);
}

TEST_F(SettingsRecordTest, ApplyingAllNamesTheKeysThatFellBack) {
  std::map<std::string, ShortString> stored;
  // Keys without a default get " 1", a valid number for FAX_SIR and FAX_DLZ. As a file name it
  // reads as empty because of the blank, hence the real name for ZALU_FOR below.
  for (const SettingKey& key : SettingKeys()) stored[std::string(key.name)] = key.defaultText.value_or(" 1"_cp);
  stored["ZALU_FOR"] = "zakazky"_cp;
  stored["KONIEC"] = "n"_cp;
  // Above 255, so PVMEST falls back to its default 4.
  stored["PVMEST"] = "300"_cp;
  stored.erase("FAX_TYP");  // missing from the table
  // An empty optional tells that the key is missing, which is different from an empty text.
  auto fellBack = ApplySettingTexts([&](std::string_view name) -> std::optional<ShortString> {
    auto it = stored.find(std::string(name));
    if (it == stored.end()) return std::nullopt;
    return it->second;
  });
  // Refused and missing keys are reported alike. The order matters: sorted by name, FAX_TYP would
  // come first.
  EXPECT_EQ(fellBack, (std::vector<std::string_view>{"PVMEST", "FAX_TYP"}));
  EXPECT_EQ(Settings.PVMEST, 4);
  EXPECT_EQ(Settings.FAX_TYP, 2);
  EXPECT_EQ(Settings.ZALU_FOR, "zakazky"_cp);
  EXPECT_EQ(Settings.FAX_SIR, 1);
  EXPECT_FALSE(ConfirmExit);
}

}  // namespace

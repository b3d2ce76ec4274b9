#pragma once
// The settings record: colours of the screens, the names of the orders table
// and of the report templates, numbers for printing, FAX sheets and costs.
// Every part of the program reads its settings from `Settings`. The settings
// table fills it through the conversions here, one stored text per key.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "text/short_string.h"

struct SettingsRecord {
  // Pickers and the blinds items window: frame, normal line, highlighted line.
  std::uint8_t POMEST = 0, FOMEST = 0, PNMEST = 0, FNMEST = 0, PVMEST = 0, FVMEST = 0;
  // Form screens: frame, field values, current field.
  std::uint8_t POZALU = 0, FOZALU = 0, PNZALU = 0, FNZALU = 0, PVZALU = 0, FVZALU = 0;
  // Help: highlighted characters, text and frame.
  std::uint8_t PVHELP = 0, FVHELP = 0, PNHELP = 0, FNHELP = 0;
  // File viewer and FAX screen.
  std::uint8_t PTLAC = 0, FTLAC = 0;

  std::uint8_t DOBA_DOD = 0;  // delivery days, held minus 1
  std::uint8_t FAX_SIR = 0;   // FAX sheet width in characters
  std::uint8_t FAX_DLZ = 0;   // page length in lines
  ShortString ZALU_FOR;       // orders table, its form and its record-order file
  ShortString ZOST_FOR;       // report template
  ShortString KUMU_FOR;       // cumulative report template
  ShortString PORADIE;        // field-order file name, with ".dat"
  std::uint8_t POC_FZAL = 0;  // lines of the blinds items window
  std::uint8_t FAX_TYP = 0;   // type of FAX sheet
  std::uint8_t CEN_DEA = 0;   // dealer's fee per order
  std::uint8_t CEN_MER = 0;   // measurer's rate per square metre
  std::uint8_t CEN_MON = 0;   // installer's rate per blind
  std::uint8_t LAV_KRAJ = 0;  // left margin when printing
};

extern SettingsRecord Settings;
// KONIEC: whether Esc in the main menu asks "Skonciť program A/..".
extern bool ConfirmExit;

// How a key's stored text becomes its value.
enum class SettingKind {
  Number,         // 0..255
  DeliveryDays,   // 1..256, held minus 1
  Name,           // the first word
  FieldOrderFile, // the first word + ".dat"
  ExitQuestion,   // ConfirmExit
};

struct SettingKey {
  std::string_view name;        // the key, also the field name in the settings table
  SettingKind kind;
  std::optional<ShortString> defaultText;  // what the defaults store; none: kept as it is
};

// The 32 keys in the order they are applied.
std::span<const SettingKey> SettingKeys();
// The key of that name (upper case, as stored), or nullptr.
const SettingKey* FindSettingKey(std::string_view name);

// The conversions of the stored texts. A number outside its range is never
// used: the result then holds the key's default, or the nearest valid value
// for a key without one, and fellBack tells the caller.
struct NumberSetting {
  std::uint8_t value = 0;
  bool fellBack = false;
};
NumberSetting NumberFromText(const ShortString& stored, std::optional<std::uint8_t> fallback);
NumberSetting DeliveryDaysFromText(const ShortString& stored);  // held minus 1
ShortString NameFromText(const ShortString& stored);
ShortString FieldOrderFileFromText(const ShortString& stored);
bool ConfirmExitFromText(const ShortString& stored);

// Converts one key's stored text into Settings (or ConfirmExit). False when
// the text could not be used as it stands and the fallback was taken.
bool ApplySettingText(const SettingKey& key, const ShortString& stored);

// Fills every key from storedText(key name); a key the storage lacks
// (nothing returned) takes its default, or is cleared when it has none.
// The result names the keys that fell back, for the caller to report.
template <typename StoredText>
std::vector<std::string_view> ApplySettingTexts(StoredText&& storedText) {
  std::vector<std::string_view> fellBack;
  for (const SettingKey& key : SettingKeys()) {
    std::optional<ShortString> stored = storedText(key.name);
    if (!ApplySettingText(key, stored.value_or(key.defaultText.value_or(ShortString()))) || !stored)
      fellBack.push_back(key.name);
  }
  return fellBack;
}

void ResetSettingsState();

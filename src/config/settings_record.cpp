/*
 * Turns the stored text of each settings key into a number, a name or a flag in the globals
 * Settings and ConfirmExit. One table drives it: a row ties a key's name to its kind, its default
 * and the member that holds it, and ApplySettingText finds the row by name and converts by its
 * kind. The public key list is built from the same rows in the same order. Defaults are handed out
 * as texts, so they pass through the same conversions as stored ones.
 */
#include "config/settings_record.h"

#include <algorithm>
#include <array>

#include "formats/convert.h"
#include "text/cp852.h"

// Starts with zeros and empty names, not with the table's defaults; those arrive only when texts
// are applied.
SettingsRecord Settings;
bool ConfirmExit = false;

namespace {

using NumberMember = std::uint8_t SettingsRecord::*;
using TextMember = ShortString SettingsRecord::*;

// The kind decides which member pointer must be set: number for Number and DeliveryDays, text for
// Name and FieldOrderFile. ApplySettingText uses it unchecked. KONIEC has neither, since its value
// lives in ConfirmExit.
struct KeyEntry {
  std::string_view name;
  SettingKind kind;
  int defaultValue;   // numbers; -1: none
  int defaultWidth;   // the width of the default's text
  NumberMember number;
  TextMember text;
};

// Zero cannot mean "none", because it is a real default, as for FVMEST.
constexpr int kNone = -1;

// The keys, their defaults and where each is held, in the order of application.
constexpr std::array<KeyEntry, 32> kEntries = {{
    {"POMEST", SettingKind::Number, 7, 2, &SettingsRecord::POMEST, nullptr},
    {"FOMEST", SettingKind::Number, 15, 2, &SettingsRecord::FOMEST, nullptr},
    {"PNMEST", SettingKind::Number, 7, 2, &SettingsRecord::PNMEST, nullptr},
    {"FNMEST", SettingKind::Number, 15, 2, &SettingsRecord::FNMEST, nullptr},
    {"PVMEST", SettingKind::Number, 4, 2, &SettingsRecord::PVMEST, nullptr},
    {"FVMEST", SettingKind::Number, 0, 2, &SettingsRecord::FVMEST, nullptr},
    {"POZALU", SettingKind::Number, 8, 2, &SettingsRecord::POZALU, nullptr},
    {"FOZALU", SettingKind::Number, 3, 2, &SettingsRecord::FOZALU, nullptr},
    {"PNZALU", SettingKind::Number, 7, 2, &SettingsRecord::PNZALU, nullptr},
    {"FNZALU", SettingKind::Number, 8, 2, &SettingsRecord::FNZALU, nullptr},
    {"PVZALU", SettingKind::Number, 4, 2, &SettingsRecord::PVZALU, nullptr},
    {"FVZALU", SettingKind::Number, 15, 2, &SettingsRecord::FVZALU, nullptr},
    {"PVHELP", SettingKind::Number, 7, 2, &SettingsRecord::PVHELP, nullptr},
    {"FVHELP", SettingKind::Number, 14, 2, &SettingsRecord::FVHELP, nullptr},
    {"PNHELP", SettingKind::Number, 0, 2, &SettingsRecord::PNHELP, nullptr},
    {"FNHELP", SettingKind::Number, 15, 2, &SettingsRecord::FNHELP, nullptr},
    {"PTLAC", SettingKind::Number, 0, 2, &SettingsRecord::PTLAC, nullptr},
    {"FTLAC", SettingKind::Number, 15, 2, &SettingsRecord::FTLAC, nullptr},
    {"DOBA_DOD", SettingKind::DeliveryDays, 21, 3, &SettingsRecord::DOBA_DOD, nullptr},
    {"FAX_SIR", SettingKind::Number, kNone, 0, &SettingsRecord::FAX_SIR, nullptr},
    {"FAX_DLZ", SettingKind::Number, kNone, 0, &SettingsRecord::FAX_DLZ, nullptr},
    {"ZALU_FOR", SettingKind::Name, kNone, 0, nullptr, &SettingsRecord::ZALU_FOR},
    {"ZOST_FOR", SettingKind::Name, kNone, 0, nullptr, &SettingsRecord::ZOST_FOR},
    {"KUMU_FOR", SettingKind::Name, kNone, 0, nullptr, &SettingsRecord::KUMU_FOR},
    {"PORADIE", SettingKind::FieldOrderFile, kNone, 0, nullptr, &SettingsRecord::PORADIE},
    {"POC_FZAL", SettingKind::Number, 9, 2, &SettingsRecord::POC_FZAL, nullptr},
    {"FAX_TYP", SettingKind::Number, 2, 2, &SettingsRecord::FAX_TYP, nullptr},
    {"CEN_DEA", SettingKind::Number, 25, 3, &SettingsRecord::CEN_DEA, nullptr},
    {"CEN_MER", SettingKind::Number, 10, 3, &SettingsRecord::CEN_MER, nullptr},
    {"CEN_MON", SettingKind::Number, 19, 3, &SettingsRecord::CEN_MON, nullptr},
    {"LAV_KRAJ", SettingKind::Number, 6, 2, &SettingsRecord::LAV_KRAJ, nullptr},
    {"KONIEC", SettingKind::ExitQuestion, kNone, 0, nullptr, nullptr},
}};

std::optional<ShortString> DefaultText(const KeyEntry& entry) {
  // Tested first, as this row's number is kNone. The text has no ".dat" because
  // FieldOrderFileFromText adds it.
  if (entry.kind == SettingKind::FieldOrderFile) return "poradie"_cp;
  if (entry.defaultValue == kNone) return std::nullopt;
  return LongToText(entry.defaultValue, entry.defaultWidth);
}

const std::array<SettingKey, 32>& Keys() {
  // Built once, at the first call, and kept to the end of the program, so spans and pointers into
  // it stay valid.
  static const std::array<SettingKey, 32> keys = [] {
    std::array<SettingKey, 32> out{};
    for (std::size_t i = 0; i < kEntries.size(); ++i)
      out[i] = SettingKey{kEntries[i].name, kEntries[i].kind, DefaultText(kEntries[i])};
    return out;
  }();
  return keys;
}

const KeyEntry* FindEntry(std::string_view name) {
  auto it = std::find_if(kEntries.begin(), kEntries.end(), [&](const KeyEntry& e) { return e.name == name; });
  return it == kEntries.end() ? nullptr : &*it;
}

std::optional<std::uint8_t> NumberDefault(const KeyEntry& entry) {
  if (entry.defaultValue == kNone) return std::nullopt;
  return static_cast<std::uint8_t>(entry.defaultValue);
}

}  // namespace

std::span<const SettingKey> SettingKeys() { return Keys(); }

const SettingKey* FindSettingKey(std::string_view name) {
  const KeyEntry* entry = FindEntry(name);
  // Both arrays share their order, so the row's index finds the key: DOBA_DOD is entry 18 in each.
  return entry ? &Keys()[static_cast<std::size_t>(entry - kEntries.data())] : nullptr;
}

NumberSetting NumberFromText(const ShortString& stored, std::optional<std::uint8_t> fallback) {
  std::int32_t value = TextToLong(stored);
  if (value >= 0 && value <= 255) return {static_cast<std::uint8_t>(value), false};
  if (fallback) return {*fallback, true};
  // Without a default the nearest limit is taken: 300 gives 255 and -5 gives 0, both marked as
  // fallen back.
  return {static_cast<std::uint8_t>(value < 0 ? 0 : 255), true};
}

NumberSetting DeliveryDaysFromText(const ShortString& stored) {
  std::int32_t days = TextToLong(stored);
  // 21 days are held as 20, and 256 as 255, which just fits the byte. Zero must be refused: less 1
  // it would wrap to 255 and read as 256 days.
  if (days >= 1 && days <= 256) return {static_cast<std::uint8_t>(days - 1), false};
  return {static_cast<std::uint8_t>(FindEntry("DOBA_DOD")->defaultValue - 1), true};
}

ShortString NameFromText(const ShortString& stored) { return LeadingWord(stored, false); }

ShortString FieldOrderFileFromText(const ShortString& stored) { return LeadingWord(stored, false) + ".dat"_cp; }

bool ConfirmExitFromText(const ShortString& stored) {
  ShortString word = LeadingWord(stored, true);
  // The question is turned off only by the word "n" or "N"; with another word, or an empty one, it
  // stays on.
  return !(word == "n"_cp || word == "N"_cp);
}

// Goes by the name alone and takes the kind from the table, not from the key passed in. False has
// two meanings: for an unknown name nothing was changed, while for a number out of range the
// fallback has already been written.
bool ApplySettingText(const SettingKey& key, const ShortString& stored) {
  const KeyEntry* entry = FindEntry(key.name);
  if (entry == nullptr) return false;
  switch (entry->kind) {
    case SettingKind::Number: {
      NumberSetting n = NumberFromText(stored, NumberDefault(*entry));
      Settings.*(entry->number) = n.value;
      return !n.fellBack;
    }
    case SettingKind::DeliveryDays: {
      NumberSetting n = DeliveryDaysFromText(stored);
      Settings.*(entry->number) = n.value;
      return !n.fellBack;
    }
    case SettingKind::Name: Settings.*(entry->text) = NameFromText(stored); return true;
    case SettingKind::FieldOrderFile: Settings.*(entry->text) = FieldOrderFileFromText(stored); return true;
    case SettingKind::ExitQuestion: ConfirmExit = ConfirmExitFromText(stored); return true;
  }
  return false;
}

// Goes back to the starting zeros, not to the defaults; the texts must be applied again after it.
void ResetSettingsState() {
  Settings = SettingsRecord();
  ConfirmExit = false;
}

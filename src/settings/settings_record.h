#pragma once
// Stand-in for the settings record while it is being written elsewhere: the
// values and declarations the blind items, the forms and the settings
// storage use. Replaced at merge.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/short_string.h"

struct SettingsRecord {
  std::uint8_t POMEST = 0, FOMEST = 0, PNMEST = 0, FNMEST = 0, PVMEST = 0, FVMEST = 0;
  std::uint8_t POZALU = 0, FOZALU = 0, PNZALU = 0, FNZALU = 0, PVZALU = 0, FVZALU = 0;
  std::uint8_t POC_FZAL = 0;
  ShortString PORADIE;
};

inline SettingsRecord Settings;

struct SettingKey {
  std::string_view name;
  std::optional<ShortString> defaultText;
};
std::span<const SettingKey> SettingKeys();
bool ApplySettingText(const SettingKey& key, const ShortString& stored);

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

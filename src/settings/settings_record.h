#pragma once
// Stand-in for the settings record while it is being written elsewhere: only
// the values the blind items and the forms read. Replaced at merge.

#include <cstdint>

#include "platform/short_string.h"

struct SettingsRecord {
  std::uint8_t POMEST = 0, FOMEST = 0, PNMEST = 0, FNMEST = 0, PVMEST = 0, FVMEST = 0;
  std::uint8_t POZALU = 0, FOZALU = 0, PNZALU = 0, FNZALU = 0, PVZALU = 0, FVZALU = 0;
  std::uint8_t POC_FZAL = 0;
  ShortString PORADIE;
};

inline SettingsRecord Settings;

#include <array>

// The 32 keys in the order they are applied.
inline constexpr std::array<const char*, 32> kSettingKeys = {
    "POMEST", "FOMEST", "PNMEST", "FNMEST", "PVMEST", "FVMEST", "POZALU", "FOZALU", "PNZALU", "FNZALU", "PVZALU",
    "FVZALU", "PVHELP", "FVHELP", "PNHELP", "FNHELP", "PTLAC", "FTLAC", "DOBA_DOD", "FAX_SIR", "FAX_DLZ",
    "ZALU_FOR", "ZOST_FOR", "KUMU_FOR", "PORADIE", "POC_FZAL", "FAX_TYP", "CEN_DEA", "CEN_MER", "CEN_MON",
    "LAV_KRAJ", "KONIEC"};
// Converts the stored text of key i into Settings; false when it fell back.
bool ApplySettingText(std::size_t i, const ShortString& text);
// The default text of key i; false for a key without a default.
bool DefaultSettingText(std::size_t i, ShortString& text);

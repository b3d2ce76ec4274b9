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

#pragma once
// The blinds of an order: zaluzie.dat holds one doubly linked chain of
// 27-byte records per order (the sizes as 6-byte reals); the order's ZALUZIA
// field holds the index of its chain's first record. The chain's last record
// is the entry line for the next blind and is never shown or counted as an
// item.

#include <array>
#include <climits>
#include <cstdint>

#include "text/short_string.h"

struct BlindItem {
  std::int32_t Prev = 0;  // 0: first record of its chain
  std::int32_t Next = 0;  // 0: last record (the entry line)
  double Width = 0;       // centimetres
  double Height = 0;
  ShortString Colour = ShortString::Repeat(5, ' ');  // at most 5 characters
  std::uint8_t Deleted = 0;                          // 1: deleted and unlinked
};

inline constexpr std::size_t kBlindItemSize = 27;
// Records 0 to kMostBlindRecords - 1: the links are 32-bit record numbers.
inline constexpr std::int32_t kMostBlindRecords = INT32_MAX - 1;
using BlindItemBytes = std::array<std::uint8_t, kBlindItemSize>;

BlindItemBytes EncodeBlindItem(const BlindItem& item);
BlindItem DecodeBlindItem(const BlindItemBytes& bytes);

// The area one blind counts, in square centimetres: 0 without a size,
// otherwise the product, but at least 5000.
double ItemArea(double width, double height);

// The totals line under the items window.
void ShowBlindTotals(double areaTotal, double pieceCount);

// Paints the items of the chain that chainStart names and their totals,
// which come back in areaTotal and pieceCount; starts no chain and edits
// nothing.
void ShowBlindSummary(const ShortString& chainStart, double& areaTotal, double& pieceCount);

// Shows the chain that chainStart names, with its totals; unless summaryOnly
// (then it is ShowBlindSummary), lets the user add, change and delete blinds. Returns the chain's first
// record, which the caller keeps in ZALUZIA.
std::int32_t BlindItemsEditor(const ShortString& chainStart, bool summaryOnly, double& areaTotal, double& pieceCount);

#pragma once
// Places (streets, parts of towns), towns and regions: three lists, one file
// per level ("miesto", "mesto", "kraj"). Every entry names the area one level
// up that it belongs to; a region belongs to "Slovensko".

#include <array>
#include <cstdint>

#include "text/short_string.h"

// One 67-byte record of a place file.
struct PlaceEntry {
  std::int16_t Code = 0;        // the entry's index at creation
  ShortString Name;             // at most 30 characters, kept blank-padded to 30
  std::int16_t RegionCode = 0;  // the area's code one level up; 1 for a region
  ShortString Region;           // the area's name, at most 30 characters
  std::uint8_t Deleted = 0;     // 1: marked for deletion
};

inline constexpr std::size_t kPlaceEntrySize = 67;
inline constexpr std::size_t kPlaceTextRoom = 30;
using PlaceEntryBytes = std::array<std::uint8_t, kPlaceEntrySize>;

PlaceEntryBytes EncodePlaceEntry(const PlaceEntry& entry);
PlaceEntry DecodePlaceEntry(const PlaceEntryBytes& bytes);

// level: "miesto", "mesto" or "kraj" (its second letter selects the file).
// A look-up code other than 0 that names a live entry gives its name and area
// without a window. Otherwise the level's list opens; choosing an entry's area
// opens the list one level up. The result is the code of the entry picked or
// left under the cursor, placeText and areaText its name and area. The town
// and region lists put back the screen they covered.
std::int16_t PlacePicker(const ShortString& level, ShortString& placeText, ShortString& areaText, bool pickMode,
                         std::int16_t lookupCode);

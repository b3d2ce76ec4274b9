// The demo installation's colours under the VGA palette the terminal is
// given: every text the screens paint with them stands at 4.5:1 or more
// against its background (the contrast ratio of WCAG 2), the black message
// line included, on which a message appears in the text colour in force.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "terminal/palette.h"

namespace {

constexpr const char* kColourKeys[] = {"POMEST", "FOMEST", "PNMEST", "FNMEST", "PVMEST", "FVMEST",
                                       "POZALU", "FOZALU", "PNZALU", "FNZALU", "PVZALU", "FVZALU",
                                       "PVHELP", "FVHELP", "PNHELP", "FNHELP", "PTLAC",  "FTLAC"};

// The colour keys of data/option.schema with their values.
std::map<std::string, int> DemoColours() {
  std::ifstream in(std::string(LAMELIO_SOURCE_DIR) + "/data/option.schema");
  std::map<std::string, int> colours;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, type;
    int length = 0, decimals = 0, value = 0;
    if (fields >> name >> type >> length >> decimals >> value &&
        std::find(std::begin(kColourKeys), std::end(kColourKeys), name) != std::end(kColourKeys))
      colours[name] = value;
  }
  return colours;
}

double Luminance(Rgb colour) {
  auto linear = [](std::uint8_t part) {
    double c = part / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double Contrast(int text, int background) {
  double a = Luminance(kVgaPalette[static_cast<std::size_t>(text)]);
  double b = Luminance(kVgaPalette[static_cast<std::size_t>(background)]);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(DemoColours, EveryTextStandsOutFromItsBackgroundUnderTheVgaPalette) {
  const std::map<std::string, int> colours = DemoColours();
  ASSERT_EQ(colours.size(), 18u) << "the 18 colour keys";
  // Where the screens put each text colour on each background (a number is
  // a colour of the program's own, the yellow of the settings screen and of
  // a report's frame).
  struct Pair {
    const char* where;
    const char* background;
    const char* text;
  };
  const Pair pairs[] = {
      {"frames of the pickers and of the blinds window", "POMEST", "FOMEST"},
      {"lines of the pickers and of the blinds window", "PNMEST", "FNMEST"},
      {"the highlighted line there", "PVMEST", "FVMEST"},
      {"the name typed on a picker's line", "PNMEST", "FVMEST"},
      {"frames and labels of the forms, the blinds area", "POZALU", "FOZALU"},
      {"the settings screen's and a report run's frame", "POZALU", "14"},
      {"field values", "PNZALU", "FNZALU"},
      {"the current field", "PVZALU", "FVZALU"},
      {"help text and frame", "PNHELP", "FNHELP"},
      {"highlighted help characters", "PVHELP", "FVHELP"},
      {"the file viewer and the FAX screen", "PTLAC", "FTLAC"},
  };
  auto value = [&](const std::string& key) { return std::isdigit(key[0]) ? std::stoi(key) : colours.at(key); };
  for (const Pair& p : pairs) {
    const int text = value(p.text), background = value(p.background) & 7;  // backgrounds keep three bits
    ASSERT_LE(text, 15) << p.where << ": a text colour above 15 leaves the colour as it was";
    EXPECT_GE(Contrast(text, background), 4.5)
        << p.where << ": " << p.text << " " << text << " on " << p.background << " " << background;
  }
  for (const auto& [key, colour] : colours) {
    if (key[0] != 'F') continue;
    EXPECT_GE(Contrast(colour, 0), 4.5) << "a message on the black message line in " << key << " " << colour;
  }
}

// The ratio itself: black and white are 21:1, and the defaults measured as the office saw them.
TEST(DemoColours, ContrastIsWcagsRatio) {
  EXPECT_NEAR(Contrast(15, 0), 21.0, 0.01);
  EXPECT_NEAR(Contrast(15, 7), 2.32, 0.01);  // white on light grey, the defaults' list windows
  EXPECT_NEAR(Contrast(8, 7), 3.21, 0.01);   // dark grey on light grey, the defaults' field values
}

}  // namespace

// Damaged zaluzie.dat files: sums stay finite, summaries change nothing, the
// editor never faults.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "lists/blind_items.h"
#include "config/settings_record.h"
#include "formats/real6.h"
#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "formats/convert.h"
#include "ui/window.h"

namespace {

class BlindFileDamagedTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Settings.POC_FZAL = 9;
    SetActiveWindow(2, 2, 79, 23);
  }
  double Summary(std::int32_t head) {
    // The true asks for the summary, which takes no keys here. The call also sets pieces, so a
    // test has to read pieces after Summary has returned.
    BlindItemsEditor(LongToText(head, 0), true, area, pieces);
    return area;
  }
  ScratchFolder folder;
  double area = 0, pieces = 0;
};

TEST_F(BlindFileDamagedTest, RandomFilesAreSummarisedUnchangedAndEdited) {
  // The fixed seed gives the same files on each run, so the round in the trace is enough to repeat
  // a failure.
  std::mt19937 random(27);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // The length is 0 to 809 bytes: at most 29 whole records of 27 bytes, often followed by a
    // partial one.
    std::string bytes(static_cast<std::size_t>(random() % (30 * kBlindItemSize)), '\0');
    // About a third of the bytes are 0 to 7, which makes zeros and small numbers more frequent
    // than evenly spread bytes would.
    for (char& b : bytes) b = static_cast<char>(random() % 3 == 0 ? random() % 8 : random());
    WriteFile("zaluzie.dat", bytes);
    std::int32_t records = static_cast<std::int32_t>(bytes.size() / kBlindItemSize);
    // Starts run from before the file, through the reserved record 0, to two indexes past the last
    // record.
    for (std::int32_t head = -1; head <= records + 1; ++head) {
      EXPECT_TRUE(std::isfinite(Summary(head)));
      EXPECT_LE(pieces, records);
    }
    // A file without a whole record is left out, since even a summary may write the reserved
    // record, as the empty file below shows.
    if (records > 0) {
      EXPECT_EQ(ReadFile("zaluzie.dat"), bytes);
    }
    PushKeys("Down*6 Del Up*4 Del Down*2 Esc");
    BlindItemsEditor(LongToText(static_cast<std::int32_t>(random() % 32), 0), false, area, pieces);
    EXPECT_TRUE(std::isfinite(area));
  }
}

TEST_F(BlindFileDamagedTest, HugeSizesGiveFiniteTotals) {
  BlindItem reserved, item, entry;
  item.Next = 2, item.Colour = ShortString::FromBytes("B1");
  // The highest exponent with a full mantissa and a clear sign bit, about 1.7e38. The product of
  // two such sides still fits a double.
  std::uint8_t huge[6] = {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  item.Width = item.Height = DecodeReal6(huge);
  entry.Prev = 1;
  std::string bytes;
  // The order fixes the indexes 0, 1 and 2, which the links Next = 2 and Prev = 1 above refer to.
  for (const BlindItem& r : {reserved, item, entry}) {
    BlindItemBytes b = EncodeBlindItem(r);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  WriteFile("zaluzie.dat", bytes);
  EXPECT_TRUE(std::isfinite(Summary(1)));
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(ReadFile("zaluzie.dat"), bytes);
}

TEST_F(BlindFileDamagedTest, AnEmptyFileGetsItsReservedRecordOnly) {
  WriteFile("zaluzie.dat", "");
  EXPECT_EQ(Summary(5), 0);
  BlindItemBytes reserved = EncodeBlindItem(BlindItem{});
  EXPECT_EQ(ReadFile("zaluzie.dat"), std::string(reinterpret_cast<const char*>(reserved.data()), reserved.size()));
}

}  // namespace

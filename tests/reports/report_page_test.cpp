/*
 * Checks how a report page is begun, comparing the bytes on disk with the expected header. Each
 * test passes its own page and line counters to StartReportPage, which opens the report itself and
 * updates both. The fixed date makes the header text predictable.
 */
#include "reports/report_page.h"

#include <gtest/gtest.h>

#include <string>

#include "support/reset_state.h"
#include "support/scratch_folder.h"
#include "terminal/console.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

class ReportPageTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    terminal().setDate(*MakeSystemDate(1995, 3, 1));  // a Wednesday
    // The key is queued beforehand because the failed open waits at its message.
    PushKeys("Esc");
  }

  ScratchFolder dir;
};

const std::string kDate = cp852::FromUtf8(" Zo dňa Streda  1/3/1995           strana:");

TEST_F(ReportPageTest, FirstPageStartsTheFileWithTheHeader) {
  ReportFile report("zostavy\\z950301.txt"_cp);
  std::filesystem::create_directory("zostavy");
  ASSERT_TRUE(report.Rewrite());
  report.Close();
  std::int16_t page = 0, lines = 0;
  StartReportPage(page, lines, report, "Plán montáží."_cp);
  EXPECT_TRUE(report.IsOpen());
  report.WriteLine("riadok"_cp);
  EXPECT_TRUE(report.Close());
  EXPECT_EQ(page, 1);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(ReadFile(dir.work() / "zostavy/z950301.txt"), cp852::FromUtf8("Plán montáží.") + kDate + "1\r\n\r\nriadok\r\n");
}

TEST_F(ReportPageTest, LaterPagesEndThePreviousWithAFormFeed) {
  ReportFile report("mzdy.txt"_cp);
  // The page number alone decides on the form feed: this file does not exist yet, but page 9 still
  // yields "\f\r\n" before header 10. Lines restart at 2, the header and its empty line, without
  // counting the form feed's line.
  std::int16_t page = 9, lines = 17;
  StartReportPage(page, lines, report, "Mzdy"_cp);
  report.Close();
  EXPECT_EQ(page, 10);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(ReadFile(dir.work() / "mzdy.txt"), "\f\r\nMzdy" + kDate + "10\r\n\r\n");
}

TEST_F(ReportPageTest, LongTitleIsNotCut) {
  // With the date part and page digit the header passes 255 bytes, so building it in one
  // 255-character string would lose its end.
  const ShortString title = ShortString::Repeat(250, 'T');
  ReportFile report("dlhy.txt"_cp);
  std::int16_t page = 0, lines = 0;
  StartReportPage(page, lines, report, title);
  report.Close();
  EXPECT_EQ(ReadFile(dir.work() / "dlhy.txt"), std::string(250, 'T') + kDate + "1\r\n\r\n");
}

TEST_F(ReportPageTest, FileThatCannotBeOpenedGivesTheDiskMessageAndChangesNothing) {
  ReportFile report("chyba\\zostava.txt"_cp);  // no such folder
  std::int16_t page = 3, lines = 40;
  StartReportPage(page, lines, report, "Plán montáží."_cp);
  EXPECT_EQ(page, 3);
  EXPECT_EQ(lines, 40);
  EXPECT_FALSE(report.IsOpen());
  ASSERT_EQ(terminal().messagesAtWaits().size(), 1u);
  EXPECT_EQ(terminal().messagesAtWaits()[0], " Chyba zápisu na disk. Pracovný disk chránený proti zápisu.");
}

}  // namespace

// The demo installation as a newcomer meets it: built by the demo builder,
// then the help, a code list, the settings and the exit question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/scenario.h"

namespace {

bool Contains(const std::string& row, const std::string& text) { return row.find(text) != std::string::npos; }

TEST(DemoInstallation, HelpCodeListsSettingsAndTheExitQuestion) {
  Scenario scenario;
  std::string build = std::string("'") + LAMELIO_SOURCE_DIR + "/tools/make-demo.sh' '" + scenario.dir().string() +
                      "' >/dev/null";
  ASSERT_EQ(std::system(build.c_str()), 0);

  ScenarioRun run = scenario.Run(
      "F1 snap PgDn snap Esc "        // help, chapter 0 and the next
      "F3 F2 snap Esc Esc "           // the dealers of the demo
      "F6 snap Esc "                  // the settings form
      "Esc snap \"x\" Esc \"a\"");    // the exit question: stay, then leave
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ASSERT_EQ(run.snaps.size(), 5u);

  EXPECT_TRUE(Contains(run.snaps[0][2], "Help programu LAMELIO")) << run.snaps[0][2];
  EXPECT_TRUE(Contains(run.snaps[0][3], "Strana 0")) << run.snaps[0][3];
  EXPECT_TRUE(Contains(run.snaps[1][3], "Strana 1")) << run.snaps[1][3];

  EXPECT_TRUE(Contains(run.snaps[2][1], " Dealeri ")) << run.snaps[2][1];
  EXPECT_TRUE(Contains(run.snaps[2][2], "1-Novák")) << run.snaps[2][2];

  EXPECT_TRUE(Contains(run.snaps[3][0], " Nastavenie ")) << run.snaps[3][0];
  EXPECT_TRUE(Contains(run.snaps[3][23], "F4-Default")) << run.snaps[3][23];

  EXPECT_EQ(run.snaps[4][24].rfind(" Skonciť program A/..", 0), 0u) << run.snaps[4][24];
  ASSERT_TRUE(run.end.has_value());
  EXPECT_TRUE(Contains((*run.end)[1], "Lamelio 4.1")) << (*run.end)[1];
}

}  // namespace

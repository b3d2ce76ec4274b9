// The repair reads the redefinition's outcome, not its messages: the same
// outcome with its texts worded anew gives the same verdict and the same
// line, however much a reason looks like another outcome's message.
#include <gtest/gtest.h>

#include <string>

#include "lamelio-check-redefinition.h"

namespace {

using Kind = RedefinitionOutcome::Kind;

TEST(RepairOfTheBlinds, ReadsTheOutcomeWhateverItsTextsSay) {
  const struct {
    const char* what;
    RedefinitionOutcome outcome;
    bool ok;
    std::string line;
  } cases[] = {
      {"done", {Kind::kDone, 0, {}, {}}, true, "hotovo"},
      {"done, with a stray text", {Kind::kDone, 0, {}, "Subor zaluzie.dat nejestvuje"_cp}, true, "hotovo"},
      {"chains cut", {Kind::kChainsCut, 2, {}, {}}, true, "Poskodene retazce zaluzii: 2, skratene pri redefinicii."},
      {"chains cut, with a stray text", {Kind::kChainsCut, 3, {}, "Iný text"_cp}, true,
       "Poskodene retazce zaluzii: 3, skratene pri redefinicii."},
      {"refused, worded like a success", {Kind::kRefused, 0, {}, "REDEF skratene pri redefinicii."_cp}, false,
       "REDEF skratene pri redefinicii."},
      {"failed, worded anew", {Kind::kFailed, 0, "zakazky.ind"_cp, "Index sa nedá zmazať."_cp}, false,
       "Index sa nedá zmazať."},
      {"failed, with no text at all", {Kind::kFailed, 0, "zaluzie.$$$"_cp, {}}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = true;
    EXPECT_EQ(RedefinitionReport(c.outcome, ok), c.line);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(c.outcome.Succeeded(), c.ok);
  }
}

}  // namespace

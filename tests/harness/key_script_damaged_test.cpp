// Damaged key scripts: each fails with a short message naming its line, and
// nothing grows without bound.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "harness/key_script.h"

namespace {

TEST(DamagedKeyScript, LongOrHugeScriptsFailShortly) {
  struct Case {
    const char* what;
    // In the last script 200 characters repeated 100000 times would make 20000000 keys, twice the
    // limit, so it must be refused before the keys are built.
    std::string script;
    const char* error;
  } cases[] = {
      {"an unknown 100 KB word", std::string(100000, 'W'), "unknown key: WWWW"},
      {"an unclosed 100 KB quote", "\"" + std::string(100000, 'q'), "no closing quote"},
      {"a text repeated past the limit", "Up \"" + std::string(200, 't') + "\"*100000", "more than 10000000 keys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParsedKeyScript parsed = ParseKeyScript(c.script);
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    EXPECT_LT(parsed.error.size(), 200u);
    // Only the "Up" ahead of the refused text may be left as a step.
    EXPECT_LE(parsed.steps.size(), 1u);
  }
}

TEST(DamagedKeyScript, RandomBytesParseOrFail) {
  // The fixed seed gives the same 200 scripts on each run.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string script(static_cast<std::size_t>(random() % 300), ' ');
    // About two bytes in three come from the literal, whose 14th character is its closing zero
    // byte.
    for (char& c : script) c = random() % 3 ? "UpF1*9\" \n#C-a"[random() % 14] : static_cast<char>(random());
    ParsedKeyScript parsed = ParseKeyScript(script);
    EXPECT_TRUE(parsed.ok() || parsed.error.rfind("key script line ", 0) == 0);
    // A 100-byte script may give at most 900 steps, an empty one none.
    EXPECT_LE(parsed.steps.size(), script.size() * 9u);
  }
}

}  // namespace

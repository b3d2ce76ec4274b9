/*
 * Checks how a key script's text becomes a list of steps, without any terminal. Valid scripts made
 * only of keys go through a helper that parses them and returns the bare keys for comparison with
 * hand-built ones. Scripts with snap, idle or end requests are parsed directly, since their steps
 * carry a kind or a signal instead of a key. Bad scripts must fail with a message that holds a
 * given phrase.
 */
#include "harness/key_script.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// For scripts of keys only: a snap or other step fails the check here. These checks do not stop
// the test, so a parse error is reported together with the mismatch it causes in the caller.
std::vector<Key> Keys(std::string_view script) {
  ParsedKeyScript parsed = ParseKeyScript(script);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  std::vector<Key> keys;
  for (const auto& step : parsed.steps) {
    EXPECT_EQ(step.kind, ScriptStep::Kind::Key);
    keys.push_back(step.key);
  }
  return keys;
}

// A character key has its code and a zero scan code; an extended key has a zero code and its scan
// code. The program later reads the latter as two codes, 0 and then the scan code.
Key Plain(int code) { return Key{static_cast<std::uint8_t>(code), 0, false}; }
Key Extended(int scan, bool ctrl = false) { return Key{0, static_cast<std::uint8_t>(scan), ctrl}; }

struct NamedCase {
  const char* token;
  Key key;
};

TEST(KeyScript, NamedKeysGiveThePcKeyCodes) {
  // Function keys count up from F1, so F10 is 59 + 9 = 68 and S-F10 is 84 + 9 = 93. Ctrl with a
  // letter gives the letter's place in the alphabet, so C-h has code 8 like Bksp, and only the
  // Ctrl flag tells the two apart.
  const NamedCase cases[] = {
      {"F1", Extended(59)},          {"F10", Extended(68)},         {"S-F1", Extended(84)},
      {"S-F7", Extended(90)},        {"S-F8", Extended(91)},        {"S-F10", Extended(93)},
      {"Up", Extended(72)},          {"Down", Extended(80)},        {"Left", Extended(75)},
      {"Right", Extended(77)},       {"Home", Extended(71)},        {"End", Extended(79)},
      {"PgUp", Extended(73)},        {"PgDn", Extended(81)},        {"Ins", Extended(82)},
      {"Del", Extended(83)},         {"Enter", Plain(13)},          {"Esc", Plain(27)},
      {"Tab", Plain(9)},             {"Bksp", Plain(8)},            {"Space", Plain(32)},
      {"C-a", Key{1, 0, true}},      {"C-h", Key{8, 0, true}},      {"C-z", Key{26, 0, true}},
      {"C-Up", Extended(141, true)}, {"C-Down", Extended(145, true)}, {"C-Left", Extended(115, true)},
      {"C-Right", Extended(116, true)}, {"C-PgUp", Extended(132, true)}, {"C-PgDn", Extended(118, true)},
      {"C-Home", Extended(119, true)},  {"C-End", Extended(117, true)},
  };
  for (const auto& c : cases) EXPECT_EQ(Keys(c.token), std::vector<Key>{c.key}) << c.token;
}

TEST(KeyScript, QuotedTextTypesCodePage852Bytes) {
  // "Ž" is two bytes in UTF-8 but must arrive as one key, 0xA6.
  EXPECT_EQ(Keys("\"Žilina a\""), (std::vector<Key>{Plain(0xA6), Plain('i'), Plain('l'), Plain('i'), Plain('n'),
                                                     Plain('a'), Plain(' '), Plain('a')}));
  // A quote and a backslash are escaped; "#" inside quotes is no comment.
  EXPECT_EQ(Keys(R"("a\"b\\#")"), (std::vector<Key>{Plain('a'), Plain('"'), Plain('b'), Plain('\\'), Plain('#')}));
  // Empty quotes are valid and type nothing.
  EXPECT_EQ(Keys("\"\""), std::vector<Key>{});
}

TEST(KeyScript, BlanksLineEndsCommentsAndRepeats) {
  // The count after a quoted text repeats the whole text, giving a b a b and not a a b b. The Esc
  // inside the comment adds no key, and "#" ends the word Enter without a blank before it.
  std::vector<Key> keys = Keys("  F2\tDown*3 # the comment Esc\n\r\n\"ab\"*2 Enter#no blank needed\n");
  EXPECT_EQ(keys, (std::vector<Key>{Extended(60), Extended(80), Extended(80), Extended(80), Plain('a'), Plain('b'),
                                    Plain('a'), Plain('b'), Plain(13)}));
}

TEST(KeyScript, SnapIsAStepBetweenKeys) {
  // Two snaps in a row stay two steps.
  ParsedKeyScript parsed = ParseKeyScript("F8 snap snap Esc");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  // Asserted, not expected, because the lines below index into the steps.
  ASSERT_EQ(parsed.steps.size(), 4u);
  EXPECT_EQ(parsed.steps[1].kind, ScriptStep::Kind::Snap);
  EXPECT_EQ(parsed.steps[2].kind, ScriptStep::Kind::Snap);
  EXPECT_EQ(parsed.steps[3].key, Plain(27));
}

TEST(KeyScript, IdleIsAStepBetweenKeys) {
  ParsedKeyScript parsed = ParseKeyScript("F5 idle snap Esc");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  ASSERT_EQ(parsed.steps.size(), 4u);
  EXPECT_EQ(parsed.steps[1].kind, ScriptStep::Kind::Idle);
  EXPECT_EQ(parsed.steps[2].kind, ScriptStep::Kind::Snap);
}

TEST(KeyScript, HangupAndTerminateAreEndRequestsWithTheirSignals) {
  ParsedKeyScript parsed = ParseKeyScript("F5 hangup terminate");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  ASSERT_EQ(parsed.steps.size(), 3u);
  // Parsing only stores the signal number in the step; nothing is raised here.
  EXPECT_EQ(parsed.steps[1].kind, ScriptStep::Kind::EndRequest);
  EXPECT_EQ(parsed.steps[1].signal, SIGHUP);
  EXPECT_EQ(parsed.steps[2].signal, SIGTERM);
}

TEST(KeyScript, BadTokensAreNamedWithTheirLine) {
  struct BadCase {
    const char* script;
    const char* expected;  // part of the message
  };
  // Key names are matched exactly: case counts, and F01 does not stand for F1. Inside quotes a
  // backslash followed by n is refused, while an escaped quote or backslash is accepted.
  const BadCase cases[] = {
      {"Enter Foo", "line 1: unknown key: Foo"},
      {"Enter\n\nF11", "line 3: unknown key: F11"},
      {"F0", "unknown key: F0"},
      {"F01", "unknown key: F01"},
      {"S-F11", "unknown key: S-F11"},
      {"C-A", "unknown key: C-A"},
      {"enter", "unknown key: enter"},
      {"a", "typed characters go in quotes"},
      {"Down*0", "repeat count"},
      {"Down*x", "repeat count"},
      {"Down*", "repeat count"},
      {"Down*100001", "repeat count"},
      {"snap*2", "snap takes no repeat"},
      {"idle*2", "idle takes no repeat"},
      {"hangup*2", "hangup takes no repeat"},
      {"\"abc", "no closing quote"},
      {"\"ab\nc\"", "line 1: the quoted text has no closing quote"},
      {"\"ab\"Enter", "expected a blank or *N"},
      {"\"a\\nb\"", "inside quotes"},
      {"\"€\"", "code page 852 lacks"},
      {"\"a\tb\"", "control character"},
  };
  for (const auto& c : cases) {
    ParsedKeyScript parsed = ParseKeyScript(c.script);
    EXPECT_FALSE(parsed.ok()) << c.script;
    EXPECT_NE(parsed.error.find(c.expected), std::string::npos) << c.script << " gave: " << parsed.error;
  }
}

}  // namespace

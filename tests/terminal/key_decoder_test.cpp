/*
 * Feeds DecodeKey the byte strings that terminals send and checks the key, the number of bytes
 * used and the status it answers with. The second argument tells the decoder whether the wait for
 * more bytes is over: with false an unfinished sequence gives kWait, with true it has to be
 * settled at once. Single sequences are checked by direct calls, mostly with false. Whole streams
 * go through DecodeAll, which passes true and cuts off the used bytes until none are left. Two
 * tables, kCaptured and kReported, hold the sequences by terminal.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A key without a character has code 0 and is told apart by its scan number alone, such as 59 for
// F1 or 72 for Up. Some Ctrl combinations have a number of their own besides the ctrl flag: Left
// is 75, Ctrl+Left 115.
Key Ext(std::uint8_t scan, bool ctrl = false) { return Key{0, scan, ctrl}; }
Key Plain(std::uint8_t code, bool ctrl = false) { return Key{code, 0, ctrl}; }

// Gives a mismatch a readable form: Ext(115, true) becomes "0+115 ctrl" and Plain(8) becomes "8".
// For a key with a code the scan number is left out, so comparing these strings does not check it;
// comparing the Key values themselves is the stricter test.
std::string Describe(const Key& k) {
  return k.code == 0 ? "0+" + std::to_string(k.scan) + (k.ctrl ? " ctrl" : "")
                     : std::to_string(k.code) + (k.ctrl ? " ctrl" : "");
}

// Every key in the bytes, as the terminal backend takes them once no more arrive.
std::vector<Key> DecodeAll(std::string bytes) {
  std::vector<Key> keys;
  while (!bytes.empty()) {
    // With true there is nothing left to wait for, so kWait would be an error for any input here.
    DecodedInput d = DecodeKey(bytes, true);
    EXPECT_NE(d.status, DecodeStatus::kWait);
    EXPECT_GT(d.length, 0u);
    // A length of 0 would erase nothing and keep the loop running forever; the failed expectation
    // above has already reported it.
    if (d.length == 0) break;
    // Skipped sequences and terminal replies use up their bytes but add no key.
    if (d.status == DecodeStatus::kKey) keys.push_back(d.key);
    bytes.erase(0, d.length);
  }
  return keys;
}

// The terminal and key names only label a failure. The test compares bytes and expected.
struct Captured {
  const char* terminal;
  const char* key;
  std::string bytes;
  Key expected;
};

// Byte strings as the terminals send them in their default settings.
const std::vector<Captured> kCaptured = {
    // xterm (TERM=xterm-256color), normal and application cursor mode
    {"xterm", "F1", "\x1bOP", Ext(59)},
    {"xterm", "F4", "\x1bOS", Ext(62)},
    {"xterm", "F5", "\x1b[15~", Ext(63)},
    {"xterm", "F6", "\x1b[17~", Ext(64)},
    {"xterm", "F10", "\x1b[21~", Ext(68)},
    {"xterm", "Shift+F1", "\x1b[1;2P", Ext(84)},
    {"xterm", "Shift+F4", "\x1b[1;2S", Ext(87)},
    {"xterm", "Shift+F7", "\x1b[18;2~", Ext(90)},
    {"xterm", "Shift+F8", "\x1b[19;2~", Ext(91)},
    {"xterm", "Shift+F10", "\x1b[21;2~", Ext(93)},
    {"xterm", "Ctrl+F1", "\x1b[1;5P", Ext(94, true)},
    {"xterm", "Up", "\x1b[A", Ext(72)},
    {"xterm", "Down", "\x1b[B", Ext(80)},
    {"xterm", "Right", "\x1b[C", Ext(77)},
    {"xterm", "Left", "\x1b[D", Ext(75)},
    {"xterm", "Up (application mode)", "\x1bOA", Ext(72)},
    {"xterm", "Home", "\x1b[H", Ext(71)},
    {"xterm", "End", "\x1b[F", Ext(79)},
    {"xterm", "Home (application mode)", "\x1bOH", Ext(71)},
    {"xterm", "End (application mode)", "\x1bOF", Ext(79)},
    {"xterm", "Ins", "\x1b[2~", Ext(82)},
    {"xterm", "Del", "\x1b[3~", Ext(83)},
    {"xterm", "PgUp", "\x1b[5~", Ext(73)},
    {"xterm", "PgDn", "\x1b[6~", Ext(81)},
    {"xterm", "Ctrl+Left", "\x1b[1;5D", Ext(115, true)},
    {"xterm", "Ctrl+Right", "\x1b[1;5C", Ext(116, true)},
    {"xterm", "Ctrl+Up", "\x1b[1;5A", Ext(141, true)},
    {"xterm", "Ctrl+Down", "\x1b[1;5B", Ext(145, true)},
    {"xterm", "Ctrl+Home", "\x1b[1;5H", Ext(119, true)},
    {"xterm", "Ctrl+End", "\x1b[1;5F", Ext(117, true)},
    {"xterm", "Ctrl+PgUp", "\x1b[5;5~", Ext(132, true)},
    {"xterm", "Ctrl+PgDn", "\x1b[6;5~", Ext(118, true)},
    {"xterm", "Ctrl+Shift+Left", "\x1b[1;6D", Ext(115, true)},
    {"xterm", "Shift+Up", "\x1b[1;2A", Ext(72)},
    {"xterm", "Shift+Tab", "\x1b[Z", Ext(15)},
    {"xterm", "Backspace", "\x7f", Plain(8)},
    {"xterm", "Enter", "\r", Plain(13)},
    {"xterm", "Tab", "\t", Plain(9)},
    {"xterm", "Ctrl+A", "\x01", Plain(1, true)},
    {"xterm", "Alt+F2", "\x1b[1;3Q", Ext(105)},
    {"xterm", "keypad Enter (application keypad)", "\x1bOM", Plain(13)},
    {"xterm", "keypad 7 (application keypad)", "\x1bOw", Plain('7')},
    // VTE (gnome-terminal)
    {"VTE", "F1", "\x1bOP", Ext(59)},
    {"VTE", "F9", "\x1b[20~", Ext(67)},
    {"VTE", "Shift+F2", "\x1b[1;2Q", Ext(85)},
    {"VTE", "Shift+F7", "\x1b[18;2~", Ext(90)},
    {"VTE", "Home", "\x1b[H", Ext(71)},
    {"VTE", "End", "\x1bOF", Ext(79)},
    {"VTE", "Ctrl+Home", "\x1b[1;5H", Ext(119, true)},
    {"VTE", "Ctrl+PgDn", "\x1b[6;5~", Ext(118, true)},
    {"VTE", "Ctrl+Del", "\x1b[3;5~", Ext(147, true)},
    {"VTE", "Backspace", "\x7f", Plain(8)},
    // konsole
    {"konsole", "F3", "\x1bOR", Ext(61)},
    {"konsole", "Shift+F3", "\x1b[1;2R", Ext(86)},
    {"konsole", "Shift+F8", "\x1b[19;2~", Ext(91)},
    {"konsole", "Home", "\x1b[H", Ext(71)},
    {"konsole", "End", "\x1b[F", Ext(79)},
    {"konsole", "Ctrl+Left", "\x1b[1;5D", Ext(115, true)},
    {"konsole", "Ctrl+PgUp", "\x1b[5;5~", Ext(132, true)},
    {"konsole (older)", "Shift+F1", "\x1bO2P", Ext(84)},
    {"konsole (older)", "Ctrl+Right", "\x1bO5C", Ext(116, true)},
    // the Linux console (TERM=linux)
    {"linux", "F1", "\x1b[[A", Ext(59)},
    {"linux", "F2", "\x1b[[B", Ext(60)},
    {"linux", "F5", "\x1b[[E", Ext(63)},
    {"linux", "F6", "\x1b[17~", Ext(64)},
    {"linux", "F10", "\x1b[21~", Ext(68)},
    {"linux", "Shift+F1", "\x1b[23~", Ext(84)},
    {"linux", "Shift+F2", "\x1b[24~", Ext(85)},
    {"linux", "Shift+F3", "\x1b[25~", Ext(86)},
    {"linux", "Shift+F4", "\x1b[26~", Ext(87)},
    {"linux", "Shift+F5", "\x1b[28~", Ext(88)},
    {"linux", "Shift+F6", "\x1b[29~", Ext(89)},
    {"linux", "Shift+F7", "\x1b[31~", Ext(90)},
    {"linux", "Shift+F8", "\x1b[32~", Ext(91)},
    {"linux", "Shift+F9", "\x1b[33~", Ext(92)},
    {"linux", "Shift+F10", "\x1b[34~", Ext(93)},
    {"linux", "Home", "\x1b[1~", Ext(71)},
    {"linux", "End", "\x1b[4~", Ext(79)},
    {"linux", "Ins", "\x1b[2~", Ext(82)},
    {"linux", "Del", "\x1b[3~", Ext(83)},
    {"linux", "PgDn", "\x1b[6~", Ext(81)},
    {"linux", "Left", "\x1b[D", Ext(75)},
    {"linux", "Backspace", "\x7f", Plain(8)},
    // tmux, inside TERM=screen and TERM=tmux-256color alike
    {"tmux", "F1", "\x1bOP", Ext(59)},
    {"tmux", "F8", "\x1b[19~", Ext(66)},
    {"tmux", "Shift+F1", "\x1b[1;2P", Ext(84)},
    {"tmux", "Shift+F7", "\x1b[18;2~", Ext(90)},
    {"tmux", "Shift+F8", "\x1b[19;2~", Ext(91)},
    {"tmux", "Home", "\x1b[1~", Ext(71)},
    {"tmux", "End", "\x1b[4~", Ext(79)},
    {"tmux", "Ctrl+Left", "\x1b[1;5D", Ext(115, true)},
    {"tmux", "Ctrl+Home", "\x1b[1;5H", Ext(119, true)},
    {"tmux", "Ctrl+End", "\x1b[1;5F", Ext(117, true)},
    {"tmux", "Ctrl+PgUp", "\x1b[5;5~", Ext(132, true)},
    {"tmux", "Ctrl+Down", "\x1b[1;5B", Ext(145, true)},
    {"tmux", "Backspace", "\x7f", Plain(8)},
    // PuTTY: default ESC [ n ~ function keys, then its Linux and Xterm R6 modes
    {"PuTTY", "F1", "\x1b[11~", Ext(59)},
    {"PuTTY", "F4", "\x1b[14~", Ext(62)},
    {"PuTTY", "F5", "\x1b[15~", Ext(63)},
    {"PuTTY", "Shift+F1", "\x1b[23~", Ext(84)},
    {"PuTTY", "Shift+F7", "\x1b[31~", Ext(90)},
    {"PuTTY", "Shift+F8", "\x1b[32~", Ext(91)},
    {"PuTTY", "Home", "\x1b[1~", Ext(71)},
    {"PuTTY", "End", "\x1b[4~", Ext(79)},
    {"PuTTY", "Up", "\x1b[A", Ext(72)},
    {"PuTTY", "Backspace", "\x7f", Plain(8)},
    {"PuTTY (Linux mode)", "F3", "\x1b[[C", Ext(61)},
    {"PuTTY (Xterm R6 mode)", "F2", "\x1bOQ", Ext(60)},
    {"PuTTY", "Backspace (Control-H setting)", "\x08", Plain(8)},
    // rxvt
    {"rxvt", "F1", "\x1b[11~", Ext(59)},
    {"rxvt", "Shift+F10", "\x1b[34~", Ext(93)},
    {"rxvt", "Home", "\x1b[7~", Ext(71)},
    {"rxvt", "End", "\x1b[8~", Ext(79)},
    {"rxvt", "Ctrl+Home", "\x1b[7^", Ext(119, true)},
    {"rxvt", "Ctrl+End", "\x1b[8^", Ext(117, true)},
    {"rxvt", "Ctrl+PgUp", "\x1b[5^", Ext(132, true)},
    {"rxvt", "Ctrl+PgDn", "\x1b[6^", Ext(118, true)},
    {"rxvt", "Ctrl+Left", "\x1bOd", Ext(115, true)},
    {"rxvt", "Ctrl+Up", "\x1bOa", Ext(141, true)},
    {"rxvt", "Shift+Left", "\x1b[d", Ext(75)},
    {"rxvt", "Shift+Home", "\x1b[7$", Ext(71)},
    {"rxvt", "Ctrl+F2", "\x1b[12^", Ext(95, true)},
    {"rxvt", "Ctrl+Shift+Del", "\x1b[3@", Ext(147, true)},
};

// Byte strings of the keyboard reporting the terminal backend asks for where
// the terminal offers it: the kitty keyboard protocol (flag 1, disambiguate)
// and xterm's modifyOtherKeys mode 2 (formatOtherKeys 0 and 1). Ctrl+H, Ctrl+I,
// Ctrl+J and Ctrl+M come apart from Backspace, Tab and Enter there.
const std::vector<Captured> kReported = {
    {"kitty", "Ctrl+H", "\x1b[104;5u", Plain(8, true)},
    {"kitty", "Ctrl+I", "\x1b[105;5u", Plain(9, true)},
    {"kitty", "Ctrl+J", "\x1b[106;5u", Plain(10, true)},
    {"kitty", "Ctrl+M", "\x1b[109;5u", Plain(13, true)},
    {"kitty", "Ctrl+A", "\x1b[97;5u", Plain(1, true)},
    {"kitty", "Ctrl+Shift+Z", "\x1b[122;6u", Plain(26, true)},
    {"kitty", "Ctrl+H with Num Lock", "\x1b[104;133u", Plain(8, true)},
    {"kitty", "Ctrl+H with Caps Lock", "\x1b[104;69u", Plain(8, true)},
    {"kitty", "Esc", "\x1b[27u", Plain(27)},
    {"kitty", "Shift+Tab", "\x1b[9;2u", Ext(15)},
    {"kitty", "Ctrl+Enter", "\x1b[13;5u", Plain(13)},
    {"kitty", "Ctrl+Backspace", "\x1b[127;5u", Plain(8)},
    {"kitty", "Ctrl+[", "\x1b[91;5u", Plain(27)},
    {"kitty", "Shift+a", "\x1b[97;2u", Plain('A')},
    {"kitty", "F1", "\x1b[P", Ext(59)},
    {"kitty", "F3", "\x1b[13~", Ext(61)},
    {"kitty", "Shift+F3", "\x1b[13;2~", Ext(86)},
    {"kitty", "Ctrl+Left", "\x1b[1;5D", Ext(115, true)},
    {"kitty", "c with a hacek", "\x1b[269u", Plain(0x9F)},
    {"kitty", "keypad 1", "\x1b[57400u", Plain('1')},
    {"kitty", "keypad 1 with Num Lock", "\x1b[57400;129u", Plain('1')},
    {"kitty", "keypad Enter", "\x1b[57414u", Plain(13)},
    {"kitty", "keypad +", "\x1b[57413u", Plain('+')},
    {"kitty", "keypad .", "\x1b[57409u", Plain('.')},
    {"kitty", "keypad Up", "\x1b[57419u", Ext(72)},
    {"kitty", "keypad PgDn", "\x1b[57422u", Ext(81)},
    {"kitty", "keypad Del", "\x1b[57426u", Ext(83)},
    {"kitty", "Ctrl+keypad Left", "\x1b[57417;5u", Ext(115, true)},
    {"xterm modifyOtherKeys", "Ctrl+H", "\x1b[27;5;104~", Plain(8, true)},
    {"xterm modifyOtherKeys", "Ctrl+I", "\x1b[27;5;105~", Plain(9, true)},
    {"xterm modifyOtherKeys", "Ctrl+J", "\x1b[27;5;106~", Plain(10, true)},
    {"xterm modifyOtherKeys", "Ctrl+M", "\x1b[27;5;109~", Plain(13, true)},
    {"xterm modifyOtherKeys", "Ctrl+Shift+H", "\x1b[27;6;72~", Plain(8, true)},
    {"xterm modifyOtherKeys", "Ctrl+C", "\x1b[27;5;99~", Plain(3, true)},
    {"xterm modifyOtherKeys", "Ctrl+Enter", "\x1b[27;5;13~", Plain(13)},
    {"xterm modifyOtherKeys", "Ctrl+Tab", "\x1b[27;5;9~", Plain(9)},
    {"xterm modifyOtherKeys", "Shift+Tab", "\x1b[27;2;9~", Ext(15)},
    {"xterm modifyOtherKeys", "Shift+Space", "\x1b[27;2;32~", Plain(' ')},
    {"xterm modifyOtherKeys", "Ctrl+Esc", "\x1b[27;5;27~", Plain(27)},
    {"xterm formatOtherKeys", "Ctrl+H", "\x1b[104;5u", Plain(8, true)},
};

// The number after the semicolon is 1 plus the modifier bits: Shift 1, Alt 2, Ctrl 4, Caps Lock
// 64, Num Lock 128. So 5 is Ctrl, 133 is Ctrl with Num Lock and 69 is Ctrl with Caps Lock, and the
// lock bits must not change the key. A letter with Ctrl gives its place in the alphabet: h is 104,
// less 96 is 8, with the ctrl flag set. That flag is the only thing that separates Ctrl+H from
// Backspace, which is 8 without it.
TEST(KeyDecoder, ReportedKeysTellCtrlLettersFromBackspaceTabAndEnter) {
  for (const Captured& c : kReported) {
    SCOPED_TRACE(std::string(c.terminal) + " " + c.key);
    DecodedInput d = DecodeKey(c.bytes, false);
    EXPECT_EQ(d.status, DecodeStatus::kKey);
    EXPECT_EQ(d.length, c.bytes.size());
    EXPECT_EQ(Describe(d.key), Describe(c.expected));
    // A report may arrive in pieces. "\x1b[104;5" must wait for its final u, since deciding early
    // would leave the rest to be read as typed text.
    for (std::size_t n = 1; n < c.bytes.size(); ++n)
      EXPECT_EQ(DecodeKey(c.bytes.substr(0, n), false).status, DecodeStatus::kWait) << n << " bytes";
  }
  // The program has no Alt, Super or Meta keys, nor Ctrl with a digit or an
  // accented letter; as reported they are no keys.
  EXPECT_TRUE(DecodeAll("\x1b[97;3u\x1b[27;3;97~\x1b[104;9u\x1b[104;7u\x1b[49;5u\x1b[269;5u").empty());
  // Keys the code page lacks, and code points past Unicode's end.
  EXPECT_TRUE(DecodeAll("\x1b[8364u\x1b[57363u\x1b[1114112u\x1b[99999999;5u").empty());
  // The keypad's centre, and Ctrl with a keypad digit.
  EXPECT_TRUE(DecodeAll("\x1b[57427u\x1b[57399;5u").empty());
  // The plain bytes keep their meaning in these modes.
  std::vector<Key> plain = {Plain(8), Plain(9), Plain(13)};
  // Backspace arrives as 0x7f but becomes 8, and none of the three carries the ctrl flag.
  EXPECT_EQ(DecodeAll("\x7f\t\r"), plain);
}

// The terminal's answers come in on the same input as the keys, so the decoder has to pick them
// out and hand them on as kReply with their value. The value is the number before the final
// letter: 31 in "\x1b[?31u" and 2 in "\x1b[>4;2m".
TEST(KeyDecoder, AnswersToTheKeyboardQueriesAreNoKeys) {
  struct Case {
    std::string bytes;
    TerminalReply::Kind kind;
    int value;
  };
  const std::vector<Case> cases = {
      {"\x1b[?0u", TerminalReply::kKittyFlags, 0},
      {"\x1b[?31u", TerminalReply::kKittyFlags, 31},
      {"\x1b[>4;0m", TerminalReply::kModifyOtherKeys, 0},
      {"\x1b[>4;2m", TerminalReply::kModifyOtherKeys, 2},
  };
  for (const Case& c : cases) {
    // The trace leaves out the Esc byte, so that a printed failure does not send a live sequence
    // to the terminal running the tests.
    SCOPED_TRACE(c.bytes.substr(1));
    DecodedInput d = DecodeKey(c.bytes, false);
    EXPECT_EQ(d.status, DecodeStatus::kReply);
    EXPECT_EQ(d.length, c.bytes.size());
    EXPECT_EQ(d.reply.kind, c.kind);
    EXPECT_EQ(d.reply.value, c.value);
  }
  // Other answers are dropped; keys around them stay.
  for (std::string other : {"\x1b[>1;2m", "\x1b[?1;2c", "\x1b[?1;2u", "\x1b[>0u", "\x1b[?u"}) {
    SCOPED_TRACE(other.substr(1));
    // These come close to the two known forms: another number than 4 after the >, two numbers
    // before the u, or no number at all. They must be skipped and not taken for a reply with a
    // made-up value.
    EXPECT_EQ(DecodeKey(other, false).status, DecodeStatus::kSkip);
    std::vector<Key> around = {Plain('a'), Plain('b')};
    // The skipped length has to be exact: too short and bytes of the answer turn into typed keys,
    // too long and the b is lost.
    EXPECT_EQ(DecodeAll("a" + other + "b"), around);
  }
}

// Different sequences may stand for one key: Home comes as "\x1b[H", "\x1bOH", "\x1b[1~" or
// "\x1b[7~". The reverse must not happen, because the decoder is not told which terminal is in
// use. Shift is dropped where the program has no separate key for it, so Shift+Up is Up and
// Ctrl+Shift+Left is Ctrl+Left, while Shift+F1 has its own number, 84.
TEST(KeyDecoder, CapturedSequencesGiveTheirKeys) {
  for (const Captured& c : kCaptured) {
    SCOPED_TRACE(std::string(c.terminal) + " " + c.key);
    // A complete sequence has to be recognised with false, without waiting for the delay to run
    // out.
    DecodedInput d = DecodeKey(c.bytes, false);
    EXPECT_EQ(d.status, DecodeStatus::kKey);
    EXPECT_EQ(d.length, c.bytes.size());
    EXPECT_EQ(Describe(d.key), Describe(c.expected));
  }
}

// For F5, "\x1b[15~", the beginnings are Esc, "\x1b[", "\x1b[1" and "\x1b[15". The test also keeps
// the table free of clashes: a sequence that is complete in itself cannot be the start of a longer
// one, or that longer one could never be reached. Keys of a single byte have no beginnings and
// pass through the inner loop without a check.
TEST(KeyDecoder, EveryBeginningOfASequenceWaitsForTheRest) {
  for (const Captured& c : kCaptured) {
    for (std::size_t n = 1; n < c.bytes.size(); ++n) {
      SCOPED_TRACE(std::string(c.terminal) + " " + c.key + ", first " + std::to_string(n) + " bytes");
      EXPECT_EQ(DecodeKey(c.bytes.substr(0, n), false).status, DecodeStatus::kWait);
    }
  }
}

TEST(KeyDecoder, EscAloneAfterTheDelay) {
  EXPECT_EQ(DecodeKey("\x1b", false).status, DecodeStatus::kWait);
  // The same byte as above; only the flag turns it from a possible start of a sequence into the
  // Esc key.
  DecodedInput d = DecodeKey("\x1b", true);
  EXPECT_EQ(d.status, DecodeStatus::kKey);
  EXPECT_EQ(d.length, 1u);
  EXPECT_EQ(d.key, Plain(27));
  // A sequence cut off by the delay: Esc, then its bytes as typed keys.
  std::vector<Key> expected = {Plain(27), Plain('[')};
  EXPECT_EQ(DecodeAll("\x1b["), expected);
}

// Esc and a plain character in one read are the two keys at once: no waiting,
// and no Alt (the program has no use for it).
TEST(KeyDecoder, EscFollowedByAPlainCharacterIsTwoKeys) {
  // The characters [ and O are left out because after Esc they open a sequence and have to wait.
  // The last entry is one accented letter in two UTF-8 bytes.
  for (std::string next : {"a", "A", "1", " ", "\x1b", "\r", "\x01", "\xc4\x8d"}) {
    SCOPED_TRACE(next);
    DecodedInput d = DecodeKey("\x1b" + next, false);
    EXPECT_EQ(d.status, DecodeStatus::kKey);
    // Only the Esc is used up; the character after it stays in the buffer for the next call.
    EXPECT_EQ(d.length, 1u);
    EXPECT_EQ(d.key, Plain(27));
  }
}

TEST(KeyDecoder, StreamsOfKeys) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  };
  // An unknown sequence is dropped up to its final byte, so the x after "\x1b[200~" survives. A
  // control byte inside a sequence ends it and still counts as a key. Two literals are built with
  // care: "\x1ba" would be read as one hex escape that takes in the a, so the Esc is a string of
  // its own, and the NUL needs an explicit length or the string would end before it.
  const std::vector<Case> cases = {
      {"Esc, then an arrow", "\x1b\x1b[A", {Plain(27), Ext(72)}},
      {"two keys in one read", "\x1b[A\x1b[1;5B", {Ext(72), Ext(145, true)}},
      {"text and Enter", "ab\r", {Plain('a'), Plain('b'), Plain(13)}},
      {"line feed is Enter", "\n", {Plain(13)}},
      {"unknown sequences are dropped whole", "\x1b[200~x\x1b[?1;2c\x1b[I", {Plain('x')}},
      {"Esc, then a letter typed at once", "\x1bxy", {Plain(27), Plain('x'), Plain('y')}},
      {"Esc, then A at the exit question", std::string("\x1b") + "a", {Plain(27), Plain('a')}},
      {"a sequence broken by a control byte", "\x1b[1\x01", {Plain(1, true)}},
      {"an unknown Linux console key", "\x1b[[Z!", {Plain('!')}},
      {"keypad centre", "\x1b[E\x1b[G\x1bOE", {}},
      {"NUL", std::string("\0a", 2), {Plain('a')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Key> keys = DecodeAll(c.bytes);
    // This must stop the test on a mismatch, as the loop below indexes both lists by the same i.
    ASSERT_EQ(keys.size(), c.keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(Describe(keys[i]), Describe(c.keys[i]));
  }
}

// Bytes 1 to 26 are Ctrl+A to Ctrl+Z, but 8, 9, 10 and 13 are also what Backspace, Tab and Enter
// send. In plain input the two cannot be told apart, so these four count as the plain key without
// ctrl. A line feed also changes its code: 10 becomes 13.
TEST(KeyDecoder, ControlCodesCarryCtrlExceptBackspaceTabLineFeedAndEnter) {
  for (int b = 1; b <= 26; ++b) {
    SCOPED_TRACE(b);
    DecodedInput d = DecodeKey(std::string(1, static_cast<char>(b)), false);
    ASSERT_EQ(d.status, DecodeStatus::kKey);
    bool plainKey = b == 8 || b == 9 || b == 10 || b == 13;
    EXPECT_EQ(d.key.ctrl, !plainKey);
    EXPECT_EQ(d.key.code, b == 10 ? 13 : b);
  }
  // Space and tilde are the first and last printable ASCII characters, the two ends of the range
  // that passes through unchanged.
  EXPECT_EQ(DecodeKey(" ", false).key, Plain(' '));
  EXPECT_EQ(DecodeKey("~", false).key, Plain('~'));
}

// The expected codes are those of code page 852: the first letter, two bytes in UTF-8, becomes the
// single byte 0x9F, while the ASCII A stays as it is.
TEST(KeyDecoder, Utf8TextGivesCodePage852Bytes) {
  std::vector<Key> expected = {Plain(0x9F), Plain(0x84), Plain(0xE7), Plain('A'), Plain(0xA6)};
  EXPECT_EQ(DecodeAll("čäšAŽ"), expected);
  // Characters the code page lacks are no key.
  EXPECT_TRUE(DecodeAll("€😀").empty());
  // A character split between reads waits; a broken one is dropped.
  EXPECT_EQ(DecodeKey("\xc4", false).status, DecodeStatus::kWait);
  // These are the first two of the three bytes of the euro sign. The wait depends on the length
  // the first byte announces, not on having two bytes.
  EXPECT_EQ(DecodeKey("\xe2\x82", false).status, DecodeStatus::kWait);
  std::vector<Key> afterBroken = {Plain('x')};
  // The x cannot continue the character begun by 0xC4, so only the 0xC4 is dropped and the x stays
  // a key.
  EXPECT_EQ(DecodeAll("\xc4x"), afterBroken);
  // 0x80 can only continue a character and 0xFF never occurs in UTF-8; each is dropped without
  // taking the x along.
  EXPECT_EQ(DecodeAll("\x80\xffx"), afterBroken);
  // Once the delay is over, an unfinished character is dropped, unlike an unfinished Esc sequence,
  // whose bytes become keys.
  EXPECT_TRUE(DecodeAll("\xc4").empty());
}

}  // namespace

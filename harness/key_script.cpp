/*
 * Turns the text of a key script into the list of steps that a scripted terminal plays. A single
 * pass runs from left to right over the text: the main loop skips blanks and comments and hands
 * each token to the reader for quoted text or the one for bare words, which append their steps to
 * a shared result. The first bad token stores an error message with its line number, and that ends
 * the loop. Steps gathered before the error stay in the result, so a caller has to check for the
 * error before using them.
 */
#include "harness/key_script.h"

#include <array>
#include <charconv>
#include <csignal>
#include <optional>

#include "terminal/key_codes.h"
#include "text/cp852.h"

namespace {

// Limits one token only. A quoted text multiplies it by its length, "abc"*100000 giving 300,000
// steps, which is why the total has its own limit.
constexpr int kMaxRepeat = 100000;
// However it repeats, a script gives at most this many steps, so that a
// damaged or hostile script cannot take all memory.
constexpr std::size_t kMaxSteps = 10'000'000;
// An error message shows at most this much of the token it names.
constexpr std::size_t kShownTokenBytes = 60;

struct NamedKey {
  std::string_view name;
  Key key;
};

// A plain key carries a character code and scan 0; an extended key carries code 0 and its scan
// code.
constexpr Key Plain(std::uint8_t code) { return Key{code, 0, false}; }
constexpr Key Extended(std::uint8_t scan, bool ctrl = false) { return Key{0, scan, ctrl}; }

// The size must match the number of entries. A larger one would leave entries with an empty name,
// which a token such as *3 would then match.
constexpr std::array<NamedKey, 23> kNamedKeys = {{
    {"Up", Extended(kScanUp)},
    {"Down", Extended(kScanDown)},
    {"Left", Extended(kScanLeft)},
    {"Right", Extended(kScanRight)},
    {"Home", Extended(kScanHome)},
    {"End", Extended(kScanEnd)},
    {"PgUp", Extended(kScanPgUp)},
    {"PgDn", Extended(kScanPgDn)},
    {"Ins", Extended(kScanIns)},
    {"Del", Extended(kScanDel)},
    {"Enter", Plain(kKeyEnter)},
    {"Esc", Plain(kKeyEsc)},
    {"Tab", Plain(kKeyTab)},
    {"Bksp", Plain(kKeyBackspace)},
    {"Space", Plain(kKeySpace)},
    {"C-Up", Extended(kScanCtrlUp, true)},
    {"C-Down", Extended(kScanCtrlDown, true)},
    {"C-Left", Extended(kScanCtrlLeft, true)},
    {"C-Right", Extended(kScanCtrlRight, true)},
    {"C-PgUp", Extended(kScanCtrlPgUp, true)},
    {"C-PgDn", Extended(kScanCtrlPgDn, true)},
    {"C-Home", Extended(kScanCtrlHome, true)},
    {"C-End", Extended(kScanCtrlEnd, true)},
}};

// "F1".."F10" after the prefix: the key's number, or nothing.
std::optional<int> FunctionKeyNumber(std::string_view name, std::string_view prefix) {
  // substr stops at the end of the name, so a name shorter than the prefix simply compares
  // unequal.
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view digits = name.substr(prefix.size());
  // Refuses a bare "F", a leading zero as in "F01", and three digits or more.
  if (digits.empty() || digits.size() > 2 || digits[0] == '0') return std::nullopt;
  int n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The end check catches a digit followed by something else, as in "F1x"; the range check catches
  // "F11".
  if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > 10) return std::nullopt;
  return n;
}

// Matching is case-sensitive. The table goes first, then F1 to F10, then S-F1 to S-F10, and last
// C-a to C-z in lower case only.
std::optional<Key> KeyByName(std::string_view name) {
  for (const auto& k : kNamedKeys)
    if (k.name == name) return k.key;
  if (auto n = FunctionKeyNumber(name, "F")) return Extended(ScanF(*n));
  if (auto n = FunctionKeyNumber(name, "S-F")) return Extended(ScanShiftF(*n));
  if (name.size() == 3 && name.substr(0, 2) == "C-" && name[2] >= 'a' && name[2] <= 'z')
    return Key{CtrlLetterCode(name[2]), 0, true};
  return std::nullopt;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// A quote does not end a word, so Up"x" is one unknown token, while Up#x is the key Up followed by
// a comment.
bool EndsToken(char c) { return IsBlank(c) || c == '\n' || c == '#'; }

// Serves for one run: it reads the script through a view, so the text must outlive it, and Run
// moves the result out.
class Parser {
 public:
  explicit Parser(std::string_view script) : text_(script) {}

  ParsedKeyScript Run() {
    while (result_.ok() && pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        // Lines are counted only here. No token reader consumes a newline, so line_ is still the
        // token's own line when it fails.
        ++line_, ++pos_;
      } else if (IsBlank(c)) {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '"') {
        QuotedText();
      } else {
        Word();
      }
    }
    // The move has to be written out, since a member is not moved implicitly on return.
    return std::move(result_);
  }

 private:
  // Only records the error; callers must return at once, as they do with "return Fail(...)".
  void Fail(std::string_view token, const std::string& why) {
    std::string shown(token.substr(0, kShownTokenBytes));
    if (token.size() > kShownTokenBytes) shown += "...";
    result_.error = "key script line " + std::to_string(line_) + ": " + why + ": " + shown;
  }

  // Room for count more steps; otherwise the script fails at the token.
  bool RoomFor(std::size_t count, std::string_view token) {
    // The list never grows past kMaxSteps, so the unsigned subtraction cannot wrap.
    if (count <= kMaxSteps - result_.steps.size()) return true;
    Fail(token, "the script gives more than " + std::to_string(kMaxSteps) + " keys");
    return false;
  }

  // Returns an empty view when already at a blank, a comment or the end, which Repeat reads as a
  // count of 1.
  std::string_view TakeWord() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && !EndsToken(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // "*N" at the end of a token; 1 when there is none, nothing when bad.
  std::optional<int> Repeat(std::string_view suffix) {
    if (suffix.empty()) return 1;
    if (suffix[0] != '*' || suffix.size() < 2) return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(suffix.data() + 1, suffix.data() + suffix.size(), n);
    // A minus sign parses but fails the range, a number too large for int sets ec, and trailing
    // characters as in "*3x" leave end short.
    if (ec != std::errc() || end != suffix.data() + suffix.size() || n < 1 || n > kMaxRepeat) return std::nullopt;
    return n;
  }

  void Word() {
    std::string_view token = TakeWord();
    // Splits at the last star: "Up*3" gives Up three times, while "Up*2*3" leaves the name "Up*2",
    // which is no key.
    std::size_t star = token.rfind('*');
    std::string_view name = star == std::string_view::npos ? token : token.substr(0, star);
    std::optional<int> count = Repeat(star == std::string_view::npos ? std::string_view{} : token.substr(star));
    if (!count) return Fail(token, "the repeat count must be 1 to " + std::to_string(kMaxRepeat));
    if (!RoomFor(static_cast<std::size_t>(*count), token)) return;
    if (name == "snap" || name == "idle") {
      if (*count != 1) return Fail(token, std::string(name) + " takes no repeat count");
      result_.steps.push_back(ScriptStep{name == "snap" ? ScriptStep::Kind::Snap : ScriptStep::Kind::Idle, {}});
      return;
    }
    if (name == "hangup" || name == "terminate") {
      if (*count != 1) return Fail(token, std::string(name) + " takes no repeat count");
      result_.steps.push_back(ScriptStep{ScriptStep::Kind::EndRequest, {}, name == "hangup" ? SIGHUP : SIGTERM});
      return;
    }
    std::optional<Key> key = KeyByName(name);
    if (!key) {
      if (name.size() == 1) return Fail(token, "typed characters go in quotes, like \"x\"");
      return Fail(token, "unknown key");
    }
    for (int i = 0; i < *count; ++i) result_.steps.push_back(ScriptStep{ScriptStep::Kind::Key, *key});
  }

  void QuotedText() {
    // start keeps the opening quote, so that error messages show the token as written.
    std::size_t start = pos_++;
    std::string utf8;
    bool closed = false;
    // Blanks and # are ordinary text inside quotes. A newline stops the loop unread, and the text
    // then counts as unclosed.
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      char c = text_[pos_++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\') {
        if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\\')) {
          utf8 += text_[pos_++];
          continue;
        }
        return Fail(text_.substr(start, pos_ - start), "inside quotes write \\\" or \\\\");
      }
      utf8 += c;
    }
    if (!closed) return Fail(text_.substr(start, pos_ - start), "the quoted text has no closing quote on its line");
    // The count must touch the closing quote: "ab"*2 types a, b, a, b, whereas "ab"x is refused.
    std::string_view suffix = TakeWord();
    std::string_view token = text_.substr(start, pos_ - start);
    std::optional<int> count = Repeat(suffix);
    if (!count) return Fail(token, "expected a blank or *N after the quoted text");
    std::optional<std::string> bytes = CodePageBytes(utf8);
    if (!bytes) return Fail(token, "a character that code page 852 lacks, or a control character");
    // Counted in code page bytes, one step each, not in UTF-8 bytes, and checked before any step
    // is added.
    if (!RoomFor(bytes->size() * static_cast<std::size_t>(*count), token)) return;
    // Empty quotes pass every check and add no steps.
    for (int i = 0; i < *count; ++i)
      for (char b : *bytes) result_.steps.push_back(ScriptStep{ScriptStep::Kind::Key, Plain(static_cast<std::uint8_t>(b))});
  }

  // Control characters are keys with names, not text.
  static std::optional<std::string> CodePageBytes(std::string_view utf8) {
    std::string bytes;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
      // DecodeUtf8 moves pos past the character it reads, which is what brings the loop to its
      // end.
      int b = cp852::FromUnicode(cp852::DecodeUtf8(utf8, pos));
      if (b < 32 || b == 127) return std::nullopt;
      bytes += static_cast<char>(b);
    }
    return bytes;
  }

  // Tokens are views into this text too, so nothing is copied until a message or the typed bytes
  // are built.
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  ParsedKeyScript result_;
};

}  // namespace

ParsedKeyScript ParseKeyScript(std::string_view script) { return Parser(script).Run(); }

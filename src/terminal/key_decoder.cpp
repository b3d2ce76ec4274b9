#include "terminal/key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>

#include "terminal/key_codes.h"
#include "text/cp852.h"

namespace {

// Longer than any key sequence; a run this long without an end is noise.
constexpr std::size_t kLongestSequence = 32;
constexpr int kLastCodePoint = 0x10FFFF;

DecodedInput Found(std::size_t length, Key key) { return {DecodeStatus::kKey, length, key, {}}; }
DecodedInput Skip(std::size_t length) { return {DecodeStatus::kSkip, length, {}, {}}; }
DecodedInput Wait() { return {DecodeStatus::kWait, 0, {}, {}}; }
DecodedInput Reply(std::size_t length, TerminalReply::Kind kind, int value) {
  return {DecodeStatus::kReply, length, {}, {kind, value}};
}
DecodedInput LoneEsc() { return Found(1, Key{kKeyEsc, 0, false}); }
// A sequence cut short: wait for the rest, or after the delay take the Esc alone.
DecodedInput Unfinished(bool noMoreBytes) { return noMoreBytes ? LoneEsc() : Wait(); }

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta); meta counts as Alt.
Modifiers FromParameter(int m) {
  int bits = m >= 2 ? m - 1 : 0;
  return {(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

// A cursor or editing key: its scan code, and its scan code with Ctrl.
struct EditingKey {
  std::uint8_t scan;
  std::uint8_t ctrlScan;
};
constexpr EditingKey kUp{kScanUp, kScanCtrlUp}, kDown{kScanDown, kScanCtrlDown}, kLeft{kScanLeft, kScanCtrlLeft},
    kRight{kScanRight, kScanCtrlRight}, kHome{kScanHome, kScanCtrlHome}, kEnd{kScanEnd, kScanCtrlEnd},
    kPgUp{kScanPgUp, kScanCtrlPgUp}, kPgDn{kScanPgDn, kScanCtrlPgDn}, kIns{kScanIns, kScanCtrlIns},
    kDel{kScanDel, kScanCtrlDel};

// What a sequence names: a function key F1..F20 or an editing key.
struct Target {
  int function = 0;  // 1..20, 0 for an editing key
  EditingKey editing{0, 0};
};

Key Resolve(Target target, Modifiers m) {
  if (target.function == 0) {
    if (m.ctrl) return Key{0, target.editing.ctrlScan, true};
    return Key{0, target.editing.scan, false};
  }
  int n = target.function;
  if (n > 10) {  // F11..F20 are the shifted F1..F10 (VT220 numbering)
    n -= 10;
    m.shift = true;
  }
  if (m.ctrl) return Key{0, ScanCtrlF(n), true};
  if (m.alt) return Key{0, ScanAltF(n), false};
  if (m.shift) return Key{0, ScanShiftF(n), false};
  return Key{0, ScanF(n), false};
}

// CSI n ~ (and rxvt's CSI n $ ^ @): the key of the number.
std::optional<Target> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return Target{0, kHome};
    case 2: return Target{0, kIns};
    case 3: return Target{0, kDel};
    case 4:
    case 8: return Target{0, kEnd};
    case 5: return Target{0, kPgUp};
    case 6: return Target{0, kPgDn};
    default: break;
  }
  // F1..F5 11..15, F6..F10 17..21, F11..F14 23..26, F15..F16 28..29, F17..F20 31..34.
  static constexpr std::array<int, 35> kFunction = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,
                                                    2,  3,  4,  5,  0,  6,  7,  8,  9,  10, 0,  11,
                                                    12, 13, 14, 0,  15, 16, 0,  17, 18, 19, 20};
  if (n >= 0 && n < static_cast<int>(kFunction.size()) && kFunction[static_cast<std::size_t>(n)] != 0)
    return Target{kFunction[static_cast<std::size_t>(n)], {}};
  return std::nullopt;
}

// The final letter of CSI X, CSI 1 ; m X and SS3 X.
std::optional<Target> LetterKey(char c) {
  switch (c) {
    case 'A': return Target{0, kUp};
    case 'B': return Target{0, kDown};
    case 'C': return Target{0, kRight};
    case 'D': return Target{0, kLeft};
    case 'H': return Target{0, kHome};
    case 'F': return Target{0, kEnd};
    case 'P': return Target{1, {}};
    case 'Q': return Target{2, {}};
    case 'R': return Target{3, {}};
    case 'S': return Target{4, {}};
    default: return std::nullopt;
  }
}

// rxvt's lower-case arrows: CSI a..d with Shift, SS3 a..d with Ctrl.
std::optional<Target> RxvtArrow(char c) {
  switch (c) {
    case 'a': return Target{0, kUp};
    case 'b': return Target{0, kDown};
    case 'c': return Target{0, kRight};
    case 'd': return Target{0, kLeft};
    default: return std::nullopt;
  }
}

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

struct Parameters {
  std::array<int, 4> values{};
  std::size_t count = 0;
  bool usable = true;  // false for private markers and sub-parameters
  int at(std::size_t i, int fallback) const { return i < count ? values[i] : fallback; }
};

Parameters ParseParameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (p.count == p.values.size()) return p.usable = false, p;
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      int& v = p.values[p.count - 1];
      if (v <= kLastCodePoint) v = v * 10 + (c - '0');  // a larger number stays larger
    } else {
      p.usable = false;
    }
  }
  return p;
}

DecodedInput DecodeControlOrAscii(std::uint8_t b) {
  switch (b) {
    case 0: return Skip(1);
    case 8:
    case 127: return Found(1, Key{kKeyBackspace, 0, false});  // Backspace, as ^H or DEL
    case 9: return Found(1, Key{kKeyTab, 0, false});
    case 10:
    case 13: return Found(1, Key{kKeyEnter, 0, false});
    default: break;
  }
  return Found(1, Key{b, 0, b >= 1 && b <= 26});
}

// kitty reports the keypad's keys as keys of their own: 57399..57416 the
// digits and signs, 57417..57426 the cursor and editing keys, 57427 the centre.
constexpr int kKittyKeypadFirst = 57399;
constexpr int kKittyKeypadLast = 57427;
constexpr std::string_view kKittyKeypadText = "0123456789./*-+\r=,";
constexpr std::array kKittyKeypadEditing = {kLeft, kRight, kUp, kDown, kPgUp, kPgDn, kHome, kEnd, kIns, kDel};

// A key reported by its character with a modifier parameter as in kitty's
// protocol: 1 + (1 shift, 2 alt, 4 ctrl, 8 super, 16 hyper, 32 meta, 64 caps
// lock, 128 num lock). xterm's modifyOtherKeys uses the first four alike.
DecodedInput ReportedKey(std::size_t length, int code, int modifierParameter) {
  if (code >= kKittyKeypadFirst && code <= kKittyKeypadLast) {
    auto index = static_cast<std::size_t>(code - kKittyKeypadFirst);
    if (index >= kKittyKeypadText.size()) {
      index -= kKittyKeypadText.size();
      if (index >= kKittyKeypadEditing.size()) return Skip(length);
      return Found(length, Resolve(Target{0, kKittyKeypadEditing[index]}, FromParameter(modifierParameter)));
    }
    code = kKittyKeypadText[index];  // and on as that character
  }
  int bits = (modifierParameter >= 2 ? modifierParameter - 1 : 0) & 0x3F;  // the locks do not count
  bool shift = (bits & 1) != 0;
  bool ctrl = (bits & 4) != 0;
  if ((bits & ~(1 | 4)) != 0) return Skip(length);  // Alt, Super, Hyper, Meta: no keys of this program
  switch (code) {  // the keys with a code of their own stay themselves with any modifier
    case kKeyEsc: return Found(length, Key{kKeyEsc, 0, false});
    case kKeyEnter: return Found(length, Key{kKeyEnter, 0, false});
    case kKeyTab: return Found(length, shift ? Key{0, kScanShiftTab, false} : Key{kKeyTab, 0, false});
    case kKeyBackspace:
    case 127: return Found(length, Key{kKeyBackspace, 0, false});  // kitty's Backspace is DEL
    default: break;
  }
  if (ctrl) {
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'))
      return Found(length, Key{CtrlLetterCode(static_cast<char>(code | 0x20)), 0, true});
    if (code >= '[' && code <= '_')  // Ctrl+[ is Esc, Ctrl+\ ] ^ _ the codes 28..31
      return Found(length, DecodeControlOrAscii(static_cast<std::uint8_t>(code & 0x1F)).key);
    return Skip(length);
  }
  if (code >= 0x20 && code < 0x7F) {
    if (shift && code >= 'a' && code <= 'z') code -= 'a' - 'A';
    return Found(length, Key{static_cast<std::uint8_t>(code), 0, false});
  }
  int byte = code >= 0x80 && code <= kLastCodePoint ? cp852::FromUnicode(static_cast<char32_t>(code)) : -1;
  if (byte < 0x80) return Skip(length);  // a character the code page lacks
  return Found(length, Key{static_cast<std::uint8_t>(byte), 0, false});
}

// CSI ? flags u and CSI > 4 ; mode m, the answers to the keyboard queries.
DecodedInput DecodeReply(std::size_t length, char marker, std::string_view parameterText, char final) {
  Parameters p = ParseParameters(parameterText);
  if (!p.usable) return Skip(length);
  if (marker == '?' && final == 'u' && p.count == 1) return Reply(length, TerminalReply::kKittyFlags, p.at(0, 0));
  if (marker == '>' && final == 'm' && p.count == 2 && p.at(0, 0) == 4)
    return Reply(length, TerminalReply::kModifyOtherKeys, p.at(1, 0));
  return Skip(length);
}

// ESC [ [ A..E: the Linux console's F1..F5.
DecodedInput DecodeLinuxFunctionKey(std::string_view in, bool noMoreBytes) {
  if (in.size() < 4) return Unfinished(noMoreBytes);
  if (in[3] >= 'A' && in[3] <= 'E') return Found(4, Resolve(Target{in[3] - 'A' + 1, {}}, {}));
  return Skip(4);
}

DecodedInput DecodeCsi(std::string_view in, bool noMoreBytes) {
  if (in.size() < 3) return Unfinished(noMoreBytes);
  if (in[2] == '[') return DecodeLinuxFunctionKey(in, noMoreBytes);
  std::size_t pos = 2;
  while (pos < in.size() && IsParameterByte(in[pos])) ++pos;
  std::string_view parameterText = in.substr(2, pos - 2);
  // '$' ends rxvt's shifted keys although it is an intermediate byte elsewhere.
  while (pos < in.size() && IsIntermediateByte(in[pos]) && in[pos] != '$') ++pos;
  if (pos >= in.size()) return pos >= kLongestSequence ? Skip(pos) : Unfinished(noMoreBytes);
  char final = in[pos];
  std::size_t length = pos + 1;
  if (!IsFinalByte(final) && final != '$') return Skip(pos);  // broken off by a control byte
  bool plain = length == parameterText.size() + 3;  // no intermediate bytes
  if (!plain) return Skip(length);
  if (!parameterText.empty() && (parameterText[0] == '?' || parameterText[0] == '>'))
    return DecodeReply(length, parameterText[0], parameterText.substr(1), final);
  Parameters p = ParseParameters(parameterText);
  if (!p.usable) return Skip(length);

  std::optional<Target> target;
  Modifiers m;
  switch (final) {
    case 'u': return ReportedKey(length, p.at(0, 0), p.at(1, 1));
    case '~':
      if (p.at(0, 0) == 27 && p.count == 3) return ReportedKey(length, p.at(2, 0), p.at(1, 1));
      target = TildeKey(p.at(0, 0));
      m = FromParameter(p.at(1, 1));
      break;
    case '$': target = TildeKey(p.at(0, 0)), m.shift = true; break;
    case '^': target = TildeKey(p.at(0, 0)), m.ctrl = true; break;
    case '@': target = TildeKey(p.at(0, 0)), m.ctrl = m.shift = true; break;
    case 'Z': return Found(length, Key{0, kScanShiftTab, false});
    default:
      target = LetterKey(final);
      if (!target) target = RxvtArrow(final);
      m = FromParameter(p.at(1, 1));
      break;
  }
  if (!target) return Skip(length);
  return Found(length, Resolve(*target, m));
}

// SS3: ESC O, an optional modifier digit (older xterm, konsole), a letter.
DecodedInput DecodeSs3(std::string_view in, bool noMoreBytes) {
  std::size_t pos = 2;
  while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9' && pos < 3) ++pos;
  if (pos >= in.size()) return Unfinished(noMoreBytes);
  char final = in[pos];
  std::size_t length = pos + 1;
  Modifiers m = FromParameter(pos > 2 ? in[pos - 1] - '0' : 1);
  if (auto target = LetterKey(final)) return Found(length, Resolve(*target, m));
  if (auto arrow = RxvtArrow(final)) return Found(length, Resolve(*arrow, Modifiers{false, false, true}));
  // The keypad in application mode.
  if (final == 'M') return Found(length, Key{kKeyEnter, 0, false});
  if (final >= 'j' && final <= 'y') {
    static constexpr std::string_view kKeypad = "*+,-./0123456789";
    return Found(length, Key{static_cast<std::uint8_t>(kKeypad[static_cast<std::size_t>(final - 'j')]), 0, false});
  }
  if (final == 'X') return Found(length, Key{'=', 0, false});
  return Skip(length);
}

DecodedInput DecodeEscape(std::string_view in, bool noMoreBytes) {
  if (in.size() == 1) return Unfinished(noMoreBytes);
  char next = in[1];
  if (next == '[') return DecodeCsi(in, noMoreBytes);
  if (next == 'O') return DecodeSs3(in, noMoreBytes);
  // Esc followed by another key, typed quickly or sent by a script. The
  // program has no use for Alt, which terminals send as this same Esc prefix.
  return LoneEsc();
}

DecodedInput DecodeUtf8Character(std::string_view in, bool noMoreBytes) {
  auto lead = static_cast<unsigned char>(in[0]);
  std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0) return Skip(1);
  for (std::size_t i = 1; i < length && i < in.size(); ++i)
    if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return Skip(i);
  if (in.size() < length) return noMoreBytes ? Skip(in.size()) : Wait();
  std::size_t pos = 0;
  char32_t c = cp852::DecodeUtf8(in.substr(0, length), pos);
  int byte = cp852::FromUnicode(c);
  if (byte < 0x80) return Skip(length);  // a character the code page lacks, or an overlong form
  return Found(length, Key{static_cast<std::uint8_t>(byte), 0, false});
}

}  // namespace

DecodedInput DecodeKey(std::string_view input, bool noMoreBytes) {
  if (input.empty()) return Wait();
  auto first = static_cast<std::uint8_t>(input[0]);
  if (first == kKeyEsc) return DecodeEscape(input, noMoreBytes);
  if (first < 0x80) return DecodeControlOrAscii(first);
  return DecodeUtf8Character(input, noMoreBytes);
}

#pragma once
// Turns the bytes a terminal sends into PC keys. Terminals disagree about
// the sequences of function and cursor keys, and terminfo does not always
// know them (TERM=screen has no Shift+F keys, modified cursor keys come as
// ESC [ 1 ; 5 D whatever terminfo says), so the decoder knows the sequences
// real terminals send: CSI n ~ and CSI n ; m ~, CSI 1 ; m X, SS3 X, the
// Linux console's ESC [ [ A..E and rxvt's CSI n $ / ^ / @ forms, and the
// keys as the kitty keyboard protocol (CSI code ; m u) and xterm's
// modifyOtherKeys (CSI 27 ; m ; code ~) report them, which tell Ctrl+H,
// Ctrl+I, Ctrl+J and Ctrl+M from Backspace, Tab and Enter. It also knows the
// terminal's answers to the queries for those two.
//
// Pure: no terminal, no clock. The caller keeps the bytes read so far and
// decides when to stop waiting for the rest of a sequence (the escape delay).

#include <cstddef>
#include <string_view>

#include "terminal/terminal.h"

enum class DecodeStatus {
  kKey,    // a key, made of the first `length` bytes
  kSkip,   // the first `length` bytes are no key the program knows: drop them
  kWait,   // the bytes so far begin a longer sequence: read more first
  kReply,  // the first `length` bytes are the terminal's answer to a query
};

struct TerminalReply {
  enum Kind {
    kNone,
    kKittyFlags,       // CSI ? flags u: the kitty keyboard protocol is there
    kModifyOtherKeys,  // CSI > 4 ; value m: xterm's modifyOtherKeys is there
  };
  Kind kind = kNone;
  int value = 0;  // the flags or the mode in force
};

struct DecodedInput {
  DecodeStatus status = DecodeStatus::kWait;
  std::size_t length = 0;
  Key key;
  TerminalReply reply;
};

// Decodes the key at the start of input. A beginning that may still grow into
// a longer sequence gives kWait, unless noMoreBytes says the escape delay has
// passed: then a lone Esc is the Esc key and the bytes after it are keys of
// their own. Printable text is UTF-8 and gives its code page 852 byte;
// characters the code page lacks are skipped.
DecodedInput DecodeKey(std::string_view input, bool noMoreBytes);

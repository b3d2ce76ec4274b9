#pragma once
// Key scripts: the keys a test or the headless driver types into the
// program, written as text.
//
//   tokens are separated by blanks or line ends; "#" starts a comment that
//   runs to the end of the line (outside a quoted text)
//   F1..F10  S-F1..S-F10  Up Down Left Right Home End PgUp PgDn Ins Del
//   Enter Esc Tab Bksp Space   C-a..C-z (Ctrl+letter, codes 1..26)
//   C-Up C-Down C-Left C-Right C-PgUp C-PgDn C-Home C-End
//   "text"   types its characters (UTF-8 in the script, code page 852 to
//            the program); blanks and "#" inside stand for themselves,
//            \" is a quote and \\ a backslash
//   TOKEN*N  a key or a quoted text repeated N times (1 <= N <= 100000)
//   snap     the screen is written when the program next looks for a key
//   idle     no key counts as waiting until the program next waits for one,
//            so that work which polls the keyboard (a report, a count, a
//            copy) runs to its end before the keys after it are typed
//   hangup, terminate
//            the window is closed (SIGHUP) or the program is killed
//            politely (SIGTERM) when it next looks at the keyboard: from
//            then on every key it reads is Esc, as on the real terminal

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.h"

struct ScriptStep {
  enum class Kind { Key, Snap, Idle, EndRequest } kind = Kind::Key;
  Key key{};
  int signal = 0;  // of an end request
  friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

struct ParsedKeyScript {
  std::vector<ScriptStep> steps;
  std::string error;  // empty when the whole script was understood
  bool ok() const { return error.empty(); }
};

// Parses a whole script; on the first bad token the error names its line
// and the token, and steps holds what came before it.
ParsedKeyScript ParseKeyScript(std::string_view script);

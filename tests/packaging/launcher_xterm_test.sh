#!/usr/bin/env bash
# The desktop entry's launcher with a real xterm under Xvfb: the window it
# opens is 80 x 25, and the program in it gets the demo folder, made on
# this first start (the program is a stand-in that records its terminal's
# size and its arguments, then ends, which closes the window).
#   launcher_xterm_test.sh LAUNCHER MAKE_DEMO
# Exit code 77 (skipped) when Xvfb or xterm is missing.
set -uo pipefail
launcher="$1" make_demo="$2"
for tool in Xvfb xterm; do
  command -v "$tool" > /dev/null || { echo "no $tool (Debian's xvfb, xterm)"; exit 77; }
done
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Xvfb names the display it took on the descriptor given, once it serves it.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
read -r display < "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"

mkdir "$work/bin"
printf '#!/bin/sh\nstty size > "%s/size"\nprintf "%%s\\n" "$*" > "%s/arguments"\n' "$work" "$work" > "$work/bin/lamelio"
chmod +x "$work/bin/lamelio"
ln -s "$make_demo" "$work/bin/lamelio-demo"

HOME="$work/home" XDG_CONFIG_HOME= XDG_DATA_HOME= LAMELIO_TERMINAL=xterm PATH="$work/bin:/usr/bin:/bin" \
  timeout 120 "$launcher" > "$work/out" 2>&1 || fail "the launcher ended with $?: $(cat "$work/out")"

demo="$work/home/.local/share/lamelio/demo"
[ "$(cat "$work/size" 2> /dev/null)" = "25 80" ] || fail "the window is $(cat "$work/size" 2> /dev/null), not 25 80"
[ "$(cat "$work/arguments")" = "$demo" ] || fail "the program got '$(cat "$work/arguments")', not $demo"
[ -f "$demo/zakazky.dbf" ] || fail "no demo in $demo"
echo "launcher in xterm: 80 x 25, in the demo"

#!/usr/bin/env bash
# The program in a real xterm under Xvfb: pictures of the order register, its
# blinds window and the settings screen must show the VGA colours, and a
# picture after the end the terminal's own.
#
# Usage: xterm_palette_test.sh PROGRAM
# Exit code 77 (skipped) when Xvfb, xterm or ImageMagick's import is missing.
set -uo pipefail

program=$1
for tool in Xvfb xterm import convert; do
  command -v "$tool" >/dev/null || { echo "no $tool (Debian's xvfb, xterm, imagemagick)"; exit 77; }
done
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
xvfb_pid=""
xterm_pid=""
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$source_dir/tools/make-demo.sh" "$work/demo" >/dev/null || fail "the demo builder failed"
mkfifo "$work/to-test" "$work/from-test"

# Xvfb picks a free display and names it on the descriptor given.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"

LANG=C.UTF-8 xterm -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 11 -xrm 'XTerm*allowColorOps: true' \
  -e /usr/bin/python3 "$source_dir/tests/terminal/xterm_driver.py" "$program" "$work/demo" \
  "$work/to-test" "$work/from-test" &
xterm_pid=$!

# The colours of a picture, one "#RRGGBB" a line.
colours() { convert "$1" -format %c histogram:info:- | grep -o '#[0-9A-F]\{6\}' | sort -u; }
has() { grep -qx "$2" <<<"$1"; }

# xterm's own blue, red, cyan and yellow.
xterms_own() { has "$1" "#0000EE" || has "$1" "#CD0000" || has "$1" "#00CDCD" || has "$1" "#CDCD00"; }
# Whether a picture shows the colours it should: the register, its blinds
# window and the settings screen in the VGA colours of the demo's settings
# (the values' blue #0000AA, the current field's red #AA0000, the labels'
# cyan #00AAAA; the blinds window's current field yellow #FFFF55 on that red,
# the settings frame's yellow) and none of xterm's own; after the end the
# terminal's own blue and no VGA blue.
as_it_should() {
  local seen
  seen=$(colours "$work/$1.png")
  case "$1" in
    register) has "$seen" "#0000AA" && has "$seen" "#AA0000" && has "$seen" "#00AAAA" && ! has "$seen" "#FFFF55" &&
      ! xterms_own "$seen" ;;
    blinds) has "$seen" "#0000AA" && has "$seen" "#AA0000" && has "$seen" "#FFFF55" && ! xterms_own "$seen" ;;
    settings) has "$seen" "#0000AA" && has "$seen" "#FFFF55" && ! xterms_own "$seen" ;;
    after) has "$seen" "#0000EE" && ! has "$seen" "#0000AA" ;;
  esac
}

# xterm paints what it is given in its own time: a picture is taken again
# until it shows what it should, for a bounded while.
pictures=""
while read -r name <"$work/to-test"; do
  for _ in $(seq 100); do
    import -window root "$work/$name.png" || fail "no picture of $name"
    as_it_should "$name" && break
    sleep 0.1
  done
  as_it_should "$name" || fail "the picture of $name: $(colours "$work/$name.png" | head -20 | tr '\n' ' ')"
  echo done >"$work/from-test"
  pictures+="$name "
  [ "$name" = after ] && break
done
[ "$pictures" = "register blinds register settings after " ] || fail "the pictures taken: $pictures"
echo "ok"

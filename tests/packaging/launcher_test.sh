#!/usr/bin/env bash
# The desktop entry's launcher with stand-ins for the terminals and the
# program on an isolated PATH: which terminal it picks and with what size,
# the folder the program gets (the setting, an argument, or the demo made
# on first use), and the failures named with exit code 1.
#   launcher_test.sh LAUNCHER MAKE_DEMO
set -uo pipefail
launcher="$1" make_demo="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The few commands the launcher itself runs.
mkdir -p "$scratch/system"
for tool in sh head dirname basename readlink mkdir cat; do ln -s "$(command -v "$tool")" "$scratch/system/$tool"; done
# A terminal that records the name it was started by and how and runs the command it was given.
cat > "$scratch/terminal" <<'STUB'
#!/bin/sh
printf '%s\n' "$(basename "$0") $*" > "$RECORD/terminal"
while [ $# -gt 0 ] && [ "$1" != "--" ] && [ "$1" != "-e" ]; do shift; done
shift
exec "$@" < /dev/null
STUB
# The program: records its arguments.
printf '#!/bin/sh\nprintf "%%s\\n" "$*" > "$RECORD/lamelio"\n' > "$scratch/lamelio"
printf '#!/bin/sh\nPATH=/usr/bin:/bin exec "%s" "$@"\n' "$make_demo" > "$scratch/lamelio-demo"
chmod +x "$scratch/terminal" "$scratch/lamelio" "$scratch/lamelio-demo"

# run NAME TERMINALS... -- ARGS...: the launcher with those terminals on the PATH
# (NAME=TARGET makes NAME a link to the stand-in named TARGET).
run() {
  local case="$scratch/case-$1"; shift
  rm -rf "$case"; mkdir -p "$case/bin" "$case/record"
  ln -s "$scratch/lamelio" "$scratch/lamelio-demo" "$case/bin/"
  while [ "$1" != "--" ]; do
    local name="${1%%=*}" target="${1#*=}"
    cp "$scratch/terminal" "$case/bin/$target"
    [ "$name" = "$target" ] || ln -s "$target" "$case/bin/$name"
    shift
  done
  shift
  RECORD="$case/record" PATH="$case/bin:$scratch/system" HOME="$scratch/home" \
    XDG_CONFIG_HOME= XDG_DATA_HOME= "$launcher" "$@" > "$case/out" 2>&1
  echo $? > "$case/code"
  CASE="$case"
}
expect() {  # expect WHAT FILE TEXT
  local got; got="$(cat "$CASE/$2" 2>/dev/null)"
  [ "$got" = "$3" ] || fail "$1: $2 is '$got', not '$3'"
}

demo="$scratch/home/.local/share/lamelio/demo"
script='{ [ -z "$2" ] || lamelio-demo "$1" >/dev/null; } && lamelio "$1" ||
  { code=$?; printf "\nLamelio: exit code %s. Enter closes the window." "$code"; read -r _; }'

# No setting: the demo is made, and x-terminal-emulator is GNOME Terminal.
run gnome x-terminal-emulator=gnome-terminal.wrapper --
expect "gnome" code 0
expect "gnome" record/terminal "x-terminal-emulator --geometry=80x25 -- sh -c $script sh $demo yes"
expect "gnome" record/lamelio "$demo"
[ -f "$demo/option.dbf" ] && [ -f "$demo/zakazky.dbf" ] || fail "the demo was not made in $demo"
# The second start finds it.
run again xterm --
expect "the demo again" record/terminal "xterm -geometry 80x25 -e sh -c $script sh $demo "

# The setting names the firm's folder.
firm="$scratch/firma kancelaria"
mkdir -p "$firm"
run set -- --set-folder "$firm"
expect "--set-folder" code 0
expect "--set-folder" ../home/.config/lamelio/folder "$firm"
for terminal in "konsole -p TerminalColumns=80 -p TerminalRows=25 -e" "xterm -geometry 80x25 -e" \
                "terminator -e"; do
  name="${terminal%% *}"
  link="x-terminal-emulator=$name"; [ "$name" = terminator ] || link="$name"
  run "$name" "$link" --
  expect "$name" code 0
  invoked="${link%%=*}"
  expect "$name" record/terminal "$invoked ${terminal#* } sh -c $script sh $firm "
  expect "$name" record/lamelio "$firm"
done

# LAMELIO_TERMINAL wins; an argument wins over the setting.
LAMELIO_TERMINAL=xterm run chosen x-terminal-emulator=konsole xterm -- "$scratch"
expect "LAMELIO_TERMINAL" record/terminal "xterm -geometry 80x25 -e sh -c $script sh $scratch "

# Failures: exit code 1 and the cause.
run none --
expect "no terminal" code 1
grep -q "no terminal found" "$CASE/out" || fail "no terminal: $(cat "$CASE/out")"
# A missing folder is the program's to name, in the window; it ends with
# an error, so the window waits for Enter (here the end of its input).
printf '#!/bin/sh\nprintf "%%s\\n" "$*" > "$RECORD/lamelio"\nexit 1\n' > "$scratch/lamelio"
run missing xterm -- "$scratch/nowhere"
expect "missing folder" record/lamelio "$scratch/nowhere"
grep -q "Lamelio: exit code 1. Enter closes the window." "$CASE/out" || fail "missing folder: $(cat "$CASE/out")"
run usage xterm -- --bogus
expect "unknown option" code 2

[ $failures -eq 0 ] && echo "launcher: all cases pass"
exit $((failures > 0))

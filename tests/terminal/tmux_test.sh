#!/usr/bin/env bash
# Runs a program on the real terminal backend in a tmux pane, sends keys and
# signals, and checks what the pane shows and how the terminal is left.
#
# Usage: tmux_test.sh PROGRAM SCENARIO
# Exit code 77 (skipped) when tmux is missing.
set -uo pipefail

program=$1
scenario=$2
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
export LANG=C.UTF-8

work=$(mktemp -d)
mkdir "$work/dir"
# The program needs its settings table to start.
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
/usr/bin/python3 "$source_dir/tools/demo/option.py" "$source_dir/data" "$work/dir"
socket="lamelio-$scenario-$$"
tm() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() { tm kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

pane() { tm capture-pane -p -t test 2>/dev/null; }
pane_with_colours() { tm capture-pane -p -e -t test 2>/dev/null; }
row() { pane | sed -n "${1}p"; }
fail() {
  echo "FAIL ($scenario): $*"
  echo "--- pane:"
  pane
  exit 1
}

# Polls until the command succeeds; a bounded wait, not a measurement.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 150); do
    "$@" && return 0
    sleep 0.1
  done
  fail "gave up waiting for $what"
}
# The same for a change that may not come: false after about a second.
came_soon() {
  for _ in $(seq 10); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Keys for the register, sent once it waits for them.
key() {
  wait_for "the key wait" waits_for_a_key
  tm send-keys -t test "$@"
}
pane_shows() { pane | grep -qF -- "$1"; }
pane_lacks() { ! pane_shows "$1"; }
ended() { [ -s "$work/rc" ]; }
exit_code() { cat "$work/rc"; }
# The terminal modes after the program are the ones before it.
modes_restored() {
  diff <(grep -v '^speed' "$work/modes-before") <(grep -v '^speed' "$work/modes-after") >/dev/null ||
    fail "terminal modes not restored: $(diff "$work/modes-before" "$work/modes-after")"
}
# What the program wrote to the pane (the text with printf's escapes).
output_has() { grep -aqF -- "$(printf "$1")" "$work/output" 2>/dev/null; }
output_count_is() { [ "$(grep -aoF -- "$(printf "$1")" "$work/output" 2>/dev/null | wc -l)" = "$2" ]; }
last_offset() { grep -aobF -- "$(printf "$1")" "$work/output" 2>/dev/null | tail -1 | cut -d: -f1; }
# The last of the two texts written is the second.
written_last() {
  local first second
  first=$(last_offset "$1")
  second=$(last_offset "$2")
  [ -n "$second" ] && [ "$second" -gt "${first:--1}" ]
}
# last_stored TABLE FIELD: the field of the table's last record, as dbfread reads it.
last_stored() {
  (cd "$work/dir" && /usr/bin/python3 -c "import dbfread; print(list(dbfread.DBF('$1.dbf', encoding='cp852'))[-1]['$2'])")
}
cursor_shown() { tm display -p -t test '#{cursor_flag}'; }
cursor_is() { [ "$(cursor_shown)" = "$1" ]; }
message_is() { row 25 | grep -qF -- "$1"; }
cursor_at() { tm display -p -t test '#{cursor_x},#{cursor_y}'; }
cursor_left() { [ "$(cursor_at)" != "$1" ]; }
program_pid() { pgrep -P "$(tm display -p -t test '#{pane_pid}')" | head -1; }
# The program sleeps in its key wait: a poll with no time limit. Keys sent
# before then may land in a pass that drops the keys typed ahead of it.
waits_for_a_key() {
  local pid call _ timeout
  pid=$(program_pid)
  [ -n "$pid" ] || return 1
  # Where the kernel does not tell, the pane having shown is all there is.
  read -r call _ _ timeout _ <"/proc/$pid/syscall" 2>/dev/null || return 0
  [ "$call" = 7 ] && [[ $timeout == 0xffffffff* ]]
}

# start TERM ROWS [PROGRAM ARGUMENTS...]: the program in a pane of 80 x ROWS.
# With job control on, a stopped program lets the script go on; it then
# records the modes, runs $while_stopped and brings the program back with fg.
# $before runs in the shell before the program, $after once it has ended.
before=""
after=""
while_stopped=""
start() {
  local term=$1 rows=$2
  shift 2
  printf 'set -g default-terminal "%s"\nset -g status off\n' "$term" >"$work/tmux.conf"
  {
    echo "set -m"
    echo "cd '$work/dir'"
    echo "$before"
    echo "stty -a > '$work/modes-before'"
    printf "'%s'" "$program"
    # (printf would print one empty argument for none)
    [ $# -eq 0 ] || printf " '%s'" "$@"
    echo
    echo "echo \$? > '$work/rc-first'"
    echo "stty -a > '$work/modes-after'"
    echo "[ \"\$(cat '$work/rc-first')\" = 148 ] && { touch '$work/stopped'; $while_stopped fg; echo \$? > '$work/rc'; stty -a > '$work/modes-after'; }"
    echo "$after"
    echo "[ -s '$work/rc' ] || cp '$work/rc-first' '$work/rc'"
    echo "exec sleep 600"
  } >"$work/inner.sh"
  tm new-session -d -s test -x 80 -y "$rows" "bash '$work/inner.sh'"
}

legend_row() {
  [ "$(row 1)" = "┌── F1-Help F2-Zakázka F3-Číselníky F4-Mzdy F5-Zostavy F6-Option F7-Disk_op ───┐" ]
}

main_screen_is_up() {
  legend_row || return 1
  # The backdrop: the title repeated inside the frame.
  [ "$(row 5 | grep -o ' Lamelio evidencia ' | wc -l)" -ge 3 ] || return 1
  [[ "$(row 24)" == └*┘ ]] || return 1
  [[ "$(row 10)" == │*│ ]] || return 1
}

# The demo's code lists and orders in the folder (and the files the
# arguments name: reports), the program under TERM=screen, on its main screen.
start_on_the_demo_orders() {
  local part
  for part in codelists orders "$@"; do
    /usr/bin/python3 "$source_dir/tools/demo/$part.py" "$source_dir/data" "$work/dir"
  done
  start screen 25
  wait_for "the main screen" main_screen_is_up
}
# The same, and F2: the register on its last order.
open_register_on_the_demo_orders() {
  start_on_the_demo_orders
  tm send-keys -t test F2
  wait_for "the register on the last order" pane_shows "Séria K       sYmbol 95040"
  wait_for "the register's key wait" waits_for_a_key
}

# Esc ends the program; the exit question, when asked, is answered yes.
end_with_esc() {
  tm send-keys -t test Escape
  for _ in $(seq 150); do
    ended && return 0
    pane_shows "Skonciť program A/.." && tm send-keys -t test a
    sleep 0.1
  done
  fail "the program did not end on Esc"
}

banner_left_behind() {
  wait_for "the exit banner" pane_shows "Lamelio 4.1"
  pane_lacks "F1-Help" || fail "the main screen is still on the terminal"
}

case $scenario in
  main-screen)
    start tmux-256color 25
    wait_for "the main screen" main_screen_is_up
    # Yellow on blue: PC colours 14 on 1 are ANSI's bright 3 on 4.
    pane_with_colours | head -1 | grep -qF $'\e[93m' || fail "legend not in bright yellow"
    pane_with_colours | head -1 | grep -qF $'\e[44m' || fail "legend not on blue"
    tm send-keys -t test F8
    wait_for "the redrawn main screen" main_screen_is_up
    # Raw mode: these reach the program as keys, which the main menu ignores.
    tm send-keys -t test C-c C-z C-s C-q C-v F8
    wait_for "the main screen after control keys" main_screen_is_up
    end_with_esc
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    banner_left_behind
    modes_restored
    ;;
  small-terminal)
    start screen 24
    wait_for "the size notice" pane_shows "Lamelio potrebuje terminál 80 x 25, tento má 80 x 24."
    # Both lines in the main screen's yellow on blue, never black on black
    # (screen has 8 colours: bright yellow is bold brown, ANSI 3).
    for line in 1 2; do
      pane_with_colours | sed -n "${line}p" | grep -qF $'\e[1m\e[33m\e[44m' ||
        fail "notice line $line not yellow on blue: $(pane_with_colours | sed -n "${line}p" | cat -v)"
    done
    # Keys are discarded while the screen does not fit: Esc does not end it.
    # Nothing on the screen tells they were dropped: a resize after them
    # shows that the program has come past them.
    tm send-keys -t test Escape
    tm send-keys -t test F8
    tm resize-window -t test -x 80 -y 23
    wait_for "the notice of the smaller size" pane_shows "Lamelio potrebuje terminál 80 x 25, tento má 80 x 23."
    ! ended || fail "a key was taken while the terminal was too small"
    # The grow request goes out again for every size too small.
    tm pipe-pane -t test -o "cat >> '$work/output'"
    tm resize-window -t test -x 80 -y 25
    wait_for "the main screen after growing" main_screen_is_up
    tm resize-window -t test -x 80 -y 24
    wait_for "the notice after shrinking" pane_shows "Lamelio potrebuje terminál 80 x 25, tento má 80 x 24."
    wait_for "the grow request after shrinking" output_count_is '\e[8;25;80t' 1
    tm resize-window -t test -x 70 -y 24
    wait_for "the notice at 70 columns" pane_shows "Lamelio potrebuje terminál 80 x 25, tento má 70 x 24."
    wait_for "the grow request at 70 columns" output_count_is '\e[8;25;80t' 2
    tm resize-window -t test -x 100 -y 30
    wait_for "the main screen in a larger terminal" main_screen_is_up
    end_with_esc
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    banner_left_behind
    ;;
  suspend-resume)
    start tmux-256color 25
    wait_for "the main screen" main_screen_is_up
    kill -TSTP "$(program_pid)"
    wait_for "the stop" test -e "$work/stopped"
    [ "$(cat "$work/rc-first")" = 148 ] || fail "not stopped"
    modes_restored
    wait_for "the main screen after fg" main_screen_is_up
    end_with_esc
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    banner_left_behind
    modes_restored
    ;;
  suspend-keeps-shell-lines)
    # The shell's lines before the program and while it is stopped stay where
    # they are; the banner comes below them.
    before="clear; echo 'shell line 1'; echo 'shell line 2'"
    while_stopped="echo 'while stopped 1'; echo 'while stopped 2';"
    start tmux-256color 25
    wait_for "the main screen" main_screen_is_up
    cursor_before=$(cursor_shown)
    kill -TSTP "$(program_pid)"
    wait_for "the stop" test -e "$work/stopped"
    wait_for "the main screen after fg" main_screen_is_up
    wait_for "the cursor as it was" cursor_is "$cursor_before"
    end_with_esc
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    banner_left_behind
    [ "$(row 1)" = "shell line 1" ] && [ "$(row 2)" = "shell line 2" ] || fail "the shell's lines were overwritten"
    pane | grep -n . | grep -q '^[3-9]:while stopped 1$' || fail "the lines written while stopped went away"
    [ "$(pane | grep -n 'while stopped 2' | cut -d: -f1)" -lt "$(pane | grep -n 'Lamelio 4.1' | cut -d: -f1)" ] ||
      fail "the banner is not below the shell's lines"
    modes_restored
    ;;
  vt100)
    # No alternate screen: the end moves to the last row with terminfo's
    # cursor addressing, whose padding ($<5>) is no text for the terminal.
    after="echo 'the shell again'"
    start vt100 25
    wait_for "the main screen" main_screen_is_up
    end_with_esc
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    wait_for "the shell after the program" pane_shows "the shell again"
    pane_lacks '$<' || fail "terminfo padding reached the screen"
    modes_restored
    ;;
  small-terminal-ctrl-c)
    # The notice names the one key that leaves from there.
    start screen 24
    wait_for "the size notice" pane_shows "Lamelio potrebuje terminál 80 x 25, tento má 80 x 24."
    pane_shows "Ctrl+C ukončí program, záznam na obrazovke sa neuloží." || fail "the notice names no way out"
    tm send-keys -t test C-c
    wait_for "the end" ended
    [ "$(exit_code)" = 130 ] || fail "exit code $(exit_code)"
    wait_for "the word on the way it ended" pane_shows "lamelio: ended with Ctrl+C at the size notice"
    pane_lacks "Lamelio potrebuje" || fail "the notice stayed on the terminal"
    modes_restored
    ;;
  esc-then-a)
    # Esc and the answer to the exit question in one go, as a script sends them.
    start tmux-256color 25
    wait_for "the main screen" main_screen_is_up
    tm send-keys -t test Escape a
    wait_for "the end" ended
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    banner_left_behind
    ;;
  refuse-latin2)
    # A locale of another character set is refused with a line naming it,
    # before anything is drawn.
    mkdir -p "$work/locale"
    localedef -i sk_SK -f ISO-8859-2 "$work/locale/sk_SK.ISO-8859-2" >/dev/null 2>&1
    [ -d "$work/locale/sk_SK.ISO-8859-2" ] || { echo "localedef cannot build sk_SK.ISO-8859-2"; exit 77; }
    before="export LOCPATH='$work/locale'; export LC_ALL=sk_SK.ISO-8859-2"
    start tmux-256color 25
    wait_for "the end" ended
    [ "$(exit_code)" = 1 ] || fail "exit code $(exit_code)"
    wait_for "the refusal" pane_shows 'lamelio: the locale "sk_SK.ISO-8859-2" is not UTF-8; start with LC_ALL=C.UTF-8'
    pane_lacks "F1-Help" || fail "the main screen was drawn"
    modes_restored
    ;;
  c-locale)
    # The C locale names no character set: the letters are shown in UTF-8.
    before="export LC_ALL=C"
    start tmux-256color 25
    wait_for "the main screen" main_screen_is_up
    tm send-keys -t test Escape a
    wait_for "the end" ended
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    ;;
  refuse-dumb | refuse-unknown)
    # A terminal without cursor addressing is refused like an unknown one.
    term=${scenario#refuse-}
    [ "$term" = unknown ] && term=no-such-terminal
    start "$term" 25
    wait_for "the end" ended
    [ "$(exit_code)" = 1 ] || fail "exit code $(exit_code)"
    wait_for "the refusal" pane_shows "lamelio: cannot use the terminal type \"$term\""
    pane_lacks "F1-Help" || fail "the main screen was drawn"
    modes_restored
    ;;
  terminate)
    start tmux-256color 25
    wait_for "the main screen" main_screen_is_up
    kill -TERM "$(program_pid)"
    wait_for "the end" ended
    [ "$(exit_code)" = 143 ] || fail "exit code $(exit_code)"
    wait_for "the screen given back" pane_lacks "F1-Help"
    modes_restored
    ;;
  register-shift-keys)
    # Shift+F7 and Shift+F8 reach the order register as its own keys under
    # TERM=screen, whose terminfo has no Shift+F keys: with no filter in
    # force each only opens the register again on the order it showed (the
    # last), and the register goes on paging.
    open_register_on_the_demo_orders
    # The register drops keys typed ahead during a pass: one key at a time,
    # and a page key again only while the order it should leave still shows.
    page_to() {
      local key=$1 leaving=$2 wanted=$3
      for _ in $(seq 10); do
        pane_shows "$leaving" || break
        tm send-keys -t test "$key"
        came_soon pane_lacks "$leaving"
      done
      wait_for "$wanted" pane_shows "$wanted"
    }
    # Each key opens the register again and says so on the message line;
    # the texts alternate, so each key's own shows.
    reopen_with() {
      tm send-keys -t test "$1"
      wait_for "the register opened again by $1" message_is "$2"
    }
    reopen_with S-F7 "Filter zruseny ..."
    reopen_with S-F8 "Filter vrateny spat ... Pocet="
    reopen_with S-F7 "Filter zruseny ..."
    page_to PgUp "sYmbol 95040" "sYmbol 95039"
    reopen_with S-F8 "Filter vrateny spat ... Pocet="
    page_to PgDn "sYmbol 95039" "Séria K       sYmbol 95040"
    pane_shows " Zakázka zadávanie " || fail "the register was left"
    tm send-keys -t test Escape
    wait_for "the main screen again" main_screen_is_up
    end_with_esc
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    ;;
  template-report)
    # F5 F3 on the demo's orders: the run asks for a waiting key after every
    # order, the viewer then shows the report with the last progress, and
    # Esc leaves the viewer and the Reports menu.
    start_on_the_demo_orders reports
    tm send-keys -t test F5
    wait_for "the Reports menu" pane_shows " ESC-Späť F2-Kumul_zostavy F3-Zostavy F4-FAX "
    tm send-keys -t test F3
    wait_for "the viewer" pane_shows "Prezerač súboru zostavy\\z"
    wait_for "the last progress" pane_shows "Veta č: 40  z celkového počtu: 40. Percentuálne:100%"
    pane_shows "Plán montáží. Zo dňa" || fail "the report's header"
    tm send-keys -t test Escape
    wait_for "the Reports menu again" pane_shows " ESC-Späť F2-Kumul_zostavy F3-Zostavy F4-FAX "
    tm send-keys -t test Escape
    wait_for "the main screen again" main_screen_is_up
    end_with_esc
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    ;;
  hangup-in-register)
    # Closing the window while an order is edited: the order on the screen is
    # saved as leaving the register saves it, and the program ends (129). A
    # second program started on the folder meanwhile refuses in one line.
    open_register_on_the_demo_orders
    second=$(cd "$work/dir" && "$program" </dev/null 2>&1)
    [ $? = 1 ] || fail "a second program did not end with 1: $second"
    [ "$second" = "V priečinku $(cd "$work/dir" && pwd -P) už pracuje iný Lamelio; druhý sa nespustí." ] ||
      fail "a second program said: $second"
    # The note ended with Enter is kept; the name being typed when the
    # window closes gives way to the name from before, as Esc gives it back.
    key C-k
    key -l "Zavolat vecer"
    wait_for "the note typed" pane_shows "Zavolat vecer"
    on_note=$(cursor_at)
    key Enter
    wait_for "the edit ended" cursor_left "$on_note"
    key C-o
    key -l "Nov"
    wait_for "the name typed" pane_shows "Odberateľ..... Nov "
    kill -HUP "$(program_pid)"
    wait_for "the end" ended
    [ "$(exit_code)" = 129 ] || fail "exit code $(exit_code)"
    [ "$(last_stored zakazky POZNAMKA)" = "Zavolat vecer" ] || fail "the note saved is '$(last_stored zakazky POZNAMKA)'"
    [ "$(last_stored zakazky MENO)" = "Jozef Sýkora" ] || fail "the name saved is '$(last_stored zakazky MENO)'"
    modes_restored
    ;;
  terminate-while-typing-in-settings)
    # A polite kill in the middle of typing a colour keeps the colour from
    # before the edit; the settings are saved as Esc saves them (143).
    before=$(last_stored option POMEST)
    start screen 25
    wait_for "the main screen" main_screen_is_up
    tm send-keys -t test F6
    wait_for "the settings screen" pane_shows "pozadie rámu"
    tm send-keys -t test 9
    wait_for "the edit started" cursor_is 1
    kill -TERM "$(program_pid)"
    wait_for "the end" ended
    [ "$(exit_code)" = 143 ] || fail "exit code $(exit_code)"
    [ "$(last_stored option POMEST)" = "$before" ] || fail "the colour saved is '$(last_stored option POMEST)', not '$before'"
    ;;
  terminate-in-settings)
    # A polite kill on the settings screen saves it as Esc does (143).
    start screen 25
    wait_for "the main screen" main_screen_is_up
    tm send-keys -t test F6
    wait_for "the settings screen" pane_shows "pozadie rámu"
    tm send-keys -t test 3
    wait_for "the edit started" cursor_is 1
    in_edit=$(cursor_at)
    tm send-keys -t test Enter
    wait_for "the edit ended" cursor_left "$in_edit"
    kill -TERM "$(program_pid)"
    wait_for "the end" ended
    [ "$(exit_code)" = 143 ] || fail "exit code $(exit_code)"
    colour=$(cd "$work/dir" && /usr/bin/python3 -c "import dbfread; print(list(dbfread.DBF('option.dbf'))[0]['POMEST'])")
    [ "$colour" = 3 ] || fail "the colour saved is '$colour'"
    ;;
  register-filter)
    # The filter on the real terminal: F7 turns the form into the condition
    # form (POR_CIS shows FILTER cut to its five places), F7 again runs a step
    # without conditions (every order passes), and Shift+F7 cancels the filter.
    open_register_on_the_demo_orders
    key F7
    wait_for "the condition form" pane_shows "Poradové číslo FILTE "
    key F7
    wait_for "the filter step" pane_shows "Filter zapnuty ... Pocet="
    # The message shows before the step's last file work ends: the files
    # are as the step leaves them once the program waits for a key.
    wait_for "the key wait" waits_for_a_key
    [ -e "$work/dir/filter.ind" ] || fail "no filter marker"
    key S-F7
    wait_for "the cancel" pane_shows "Filter zruseny ..."
    wait_for "the key wait" waits_for_a_key
    [ -e "$work/dir/filter.ind" ] && fail "the marker is left"
    key Escape
    wait_for "the main screen again" main_screen_is_up
    end_with_esc
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    ;;
  register-accented)
    # Accented capitals typed on the real terminal start an edit like any
    # letter: Š replaces the customer's name (it is not put in front of the
    # old one) and Č begins the note. dbfread reads the stored bytes back.
    open_register_on_the_demo_orders
    wait_for "the last order's customer" pane_shows "Odberateľ..... Jozef Sýkora"
    key C-o
    key -l "Šimon Novák"
    key Enter
    wait_for "the new name" pane_shows "Odberateľ..... Šimon Novák  "
    key C-k
    key -l "Čierna lamela"
    key Enter
    wait_for "the note" pane_shows "poznámKa...... Čierna lamela  "
    key Escape
    wait_for "the main screen again" main_screen_is_up
    end_with_esc
    [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
    stored=$(cd "$work/dir" && /usr/bin/python3 -c "
import dbfread
r = list(dbfread.DBF('zakazky.dbf', raw=True))[-1]
print(r['MENO'].decode('cp852') + '|' + r['POZNAMKA'].decode('cp852'))")
    [ "$stored" = "Šimon Novák                   |Čierna lamela                      " ] ||
      fail "stored: '$stored'"
    ;;
  probe-kitty | probe-modify-other-keys)
    # The terminal's answer to the keyboard query is sent as if typed; the
    # pane's output, piped to a file, shows the backend switching the
    # reporting on and off again.
    before="until [ -e '$work/piped' ]; do sleep 0.05; done"
    while_stopped="until [ -e '$work/go-on' ]; do sleep 0.05; done;"
    start tmux-256color 25 normal
    tm pipe-pane -t test -o "cat >> '$work/output'"
    touch "$work/piped"
    wait_for "the probe's screen" pane_shows "Skúška terminálu: stlač kláves"
    wait_for "the keyboard queries" output_has '\e[?u\e[?4m'
    if [ "$scenario" = probe-kitty ]; then
      on='\e[>1u' off='\e[<u'
      answer=(1b 5b 3f 30 75)                             # ESC [ ? 0 u
      ctrl_h=(1b 5b 31 30 34 3b 35 75)                    # Ctrl+H: ESC [ 104 ; 5 u
    else
      on='\e[>4;2m' off='\e[>4;1m'
      answer=(1b 5b 3e 34 3b 31 6d)                       # ESC [ > 4 ; 1 m
    fi
    tm send-keys -t test -H "${answer[@]}"
    wait_for "the reporting switched on" output_has "$on"
    kill -TSTP "$(program_pid)"
    wait_for "the stop" test -e "$work/stopped"
    wait_for "the reporting switched off on suspend" written_last "$on" "$off"
    touch "$work/go-on"
    wait_for "the reporting switched on again after fg" output_count_is "$on" 2
    if [ "$scenario" = probe-kitty ]; then  # the key as reported ends the probe
      tm send-keys -t test -H "${ctrl_h[@]}"
      wait_for "the end" ended
      [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
      wait_for "the key on the last screen" pane_shows "Ctrl+H"
    else  # another way out
      kill -TERM "$(program_pid)"
      wait_for "the end" ended
      [ "$(exit_code)" = 143 ] || fail "exit code $(exit_code)"
    fi
    wait_for "the reporting switched off at the end" output_count_is "$off" 2
    written_last "$on" "$off" || fail "the reporting switched on again after the end"
    modes_restored
    ;;
  probe-stderr | probe-crash | probe-fatal | probe-throw)
    ending=${scenario#probe-}
    [ "$ending" = stderr ] && ending=normal
    start screen 25 "$ending"
    wait_for "the probe's screen" pane_shows "Skúška terminálu: stlač kláves"
    pane_lacks "standard error meanwhile" || fail "standard error reached the screen while it was up"
    tm send-keys -t test k
    wait_for "the end" ended
    case $ending in
      normal) [ "$(exit_code)" = 0 ] || fail "exit code $(exit_code)"
        wait_for "the last screen left behind" pane_shows "Skúška terminálu: stlač kláves"
        [ "$(pane | grep -c '^k$')" = 1 ] || fail "the key's row is missing" ;;
      crash) [ "$(exit_code)" = 139 ] || fail "exit code $(exit_code)" ;;
      fatal) [ "$(exit_code)" = 5 ] || fail "exit code $(exit_code)"
        wait_for "the runtime error" pane_shows "Runtime error 5" ;;
      throw) [ "$(exit_code)" = 134 ] || fail "exit code $(exit_code)"
        wait_for "the terminate message" pane_shows "terminate called" ;;
    esac
    wait_for "the kept standard error" pane_shows "a line written to standard error meanwhile"
    [ "$ending" = normal ] || pane_lacks "Skúška terminálu" || fail "the screen was not given back"
    modes_restored
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac
echo "ok ($scenario)"

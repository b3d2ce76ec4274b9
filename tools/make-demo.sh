#!/usr/bin/env bash
# Builds the demo working directory from the readable sources in data/.
# Each script in demo/ beside this one writes its part of the installation.
# Installed, this is lamelio-demo (a link to it): the scripts and data/ keep
# their places under share/lamelio.
set -euo pipefail
usage="usage: lamelio-demo FOLDER"
case "${1:-}" in
  -h|--help)
    echo "$usage"
    echo "Makes a demo installation of Lamelio in FOLDER (made when missing): 40 orders with"
    echo "their blinds, the code lists, places, settings, report templates and help; then"
    echo "'lamelio FOLDER' opens it. A FOLDER that already holds orders or blinds is left as it is."
    echo "Exit code 0 done, 1 failed or refused, 2 a mistake on the command line."
    exit 0 ;;
  ''|-*) echo "$usage" >&2; exit 2 ;;
esac
[ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }
here="$(dirname "$(readlink -f "$0")")"
target="$1"
# A folder that holds a firm's orders or blinds (in any letter case, as
# moved from DOS) is the firm's, never the demo's: it is left as it is.
if [ -n "$(find "$target" -maxdepth 1 \( -iname zakazky.dbf -o -iname zaluzie.dat \) -print -quit 2>/dev/null)" ]; then
  echo "lamelio-demo: $target already holds orders or blinds; the demo is made only in a folder without them" >&2
  exit 1
fi
mkdir -p "$target"
target="$(cd "$target" && pwd)"
for part in "$here"/demo/*; do
  [ -e "$part" ] || continue
  case "$part" in
    # -B: no __pycache__ beside the installed scripts.
    *.py) /usr/bin/python3 -B "$part" "$here/../data" "$target" ;;
    *.sh) bash "$part" "$here/../data" "$target" ;;
  esac
done
# Drive A: of the demo is the folder disketa: F7 archives there and restores
# from there (docs/functions.md, "Archive and restore", tells how to map a USB stick).
mkdir -p "$target/disketa"
grep -qs '^A:' "$target/lamelio.map" || printf '# drive A: for archive and restore\nA: = disketa\n' >> "$target/lamelio.map"

#!/usr/bin/env bash
# Builds the demo working directory from the readable sources in data/.
# Each script in tools/demo/ writes its part of the installation.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
target="${1:?usage: make-demo.sh DIR}"
mkdir -p "$target"
target="$(cd "$target" && pwd)"
for part in "$here"/demo/*; do
  [ -e "$part" ] || continue
  case "$part" in
    *.py) /usr/bin/python3 "$part" "$here/../data" "$target" ;;
    *.sh) bash "$part" "$here/../data" "$target" ;;
  esac
done
# Drive A: of the demo is the folder disketa: F7 archives there and restores
# from there (docs/functions.md, "Archive and restore", tells how to map a USB stick).
mkdir -p "$target/disketa"
grep -qs '^A:' "$target/lamelio.map" || printf '# drive A: for archive and restore\nA: = disketa\n' >> "$target/lamelio.map"

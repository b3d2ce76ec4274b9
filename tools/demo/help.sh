#!/usr/bin/env bash
# help.dat of the demo installation: the help text in code page 852 with
# CR LF line ends. usage: help.sh DATA DIR
set -euo pipefail
data="${1:?usage: help.sh DATA DIR}"
target="${2:?usage: help.sh DATA DIR}"
sed 's/$/\r/' "$data/help.txt" | iconv -f UTF-8 -t CP852 > "$target/help.dat.tmp"
mv "$target/help.dat.tmp" "$target/help.dat"

#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# only when some are missing; through sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config       # build
  libncurses-dev                         # the terminal
  libzip-dev                             # archives
  libgtest-dev googletest libbenchmark-dev  # tests and benchmarks
  python3 python3-dbf python3-dbfread    # independent dBASE tools for the demo data and tests
  tmux                                   # real-terminal tests
  unzip zip                              # independent zip tools for tests
  cups-client                            # lp, the print spooler
  fp-compiler                            # Free Pascal: an independent reader of the 6-byte real
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"

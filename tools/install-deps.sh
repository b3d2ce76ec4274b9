#!/usr/bin/env bash
# Installs the Debian packages that building and running the program need,
# with --tests also those that only the tests need, with --bench those of the
# benchmarks and their commands, with --package what building and checking
# the Debian package needs (the tests build it too), with --fuzz the fuzz
# build's compiler; only when some are missing, through sudo when not run as root.
#   tools/install-deps.sh [--tests] [--package] [--bench] [--fuzz] [--list]
#   (--list: print the packages, install nothing)
set -euo pipefail

program=(
  cmake ninja-build g++ pkg-config       # build
  libncurses-dev                         # the terminal
  libzip-dev                             # archives
  libpango1.0-dev libcairo2-dev          # the PDF printer draws its pages with pango on cairo
  fonts-dejavu-core                      # DejaVu Sans Mono, the PDF printer's font
  zlib1g-dev                             # deflate of the archive on every core
  python3 python3-dbf                    # the demo builder writes option.dbf with python3-dbf
  cups-client                            # lp, the print spooler
)
tests=(
  libgtest-dev googletest libbenchmark-dev  # tests and benchmarks
  python3-dbfread                        # an independent dBASE reader for the tests
  tmux                                   # real-terminal tests
  procps                                 # pgrep, which finds the program in its tmux pane
  locales                                # localedef, for the refused ISO-8859-2 locale
  unzip zip                              # independent zip tools for tests
  p7zip-full libarchive-tools            # 7z and bsdtar: archives of other zip tools that a restore takes
  fp-compiler                            # Free Pascal: an independent reader of the 6-byte real
  e2fsprogs                              # mkfs.ext4 for the power-cut test's disk image
  mount                                  # mount and umount of the test disks (a loop-mounted ext4 image)
  poppler-utils                          # pdfinfo, pdftotext, pdffonts: independent readers of the PDFs
  groff-base man-db                      # groff -ww and man -l check the man pages
)
package=(
  dpkg-dev file                          # cpack's DEB generator: dpkg-shlibdeps, and file to find the programs
  lintian desktop-file-utils             # the package's and the desktop entry's checkers
)
# Installed without their recommendations, which would bring a system
# scheduler, avahi and a newer init (the tests start a scheduler of their
# own), and for LibreOffice Java and a desktop's worth of fonts.
tests_bare=(
  cups-daemon cups-core-drivers          # a private CUPS scheduler and its pass-through filter
  cups-filters                           # CUPS's real text filter (texttopdf) for the page-count test
  xvfb xterm imagemagick                 # the program in a real xterm, its screen taken as a picture
  libreoffice-calc-nogui libreoffice-base-drivers  # Calc and its dBASE driver read and write the orders table
)
bench=(
  libbenchmark-dev                       # Google Benchmark
  hyperfine                              # timing whole program runs
  python3-dbf                            # the benchmarks' python3-dbf comparisons
  sqlite3 mawk zip unzip                 # the end-to-end benchmark's peers (bench/end_to_end.py)
  strace                                 # the end-to-end benchmark's count of syncs and process starts
)
fuzz=(
  clang libclang-rt-dev                  # libFuzzer needs clang and its runtime
  libgtest-dev googletest fp-compiler    # the fuzz build configures the tests too
)

packages=("${program[@]}")
bare=()
list=false
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=("${tests[@]}" "${package[@]}"); bare+=("${tests_bare[@]}") ;;
    --package) packages+=("${package[@]}") ;;
    --bench) packages+=("${bench[@]}") ;;
    --fuzz) packages+=("${fuzz[@]}") ;;
    --list) list=true ;;
    *) echo "usage: $0 [--tests] [--package] [--bench] [--fuzz] [--list]" >&2; exit 2 ;;
  esac
done
if $list; then
  printf '%s\n' "${packages[@]}" "${bare[@]}"
  exit 0
fi

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing_packages < <(missing "${packages[@]}")
mapfile -t missing_bare < <(missing "${bare[@]}")
[ ${#missing_packages[@]} -eq 0 ] && [ ${#missing_bare[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing_packages[*]} ${missing_bare[*]}"
$sudo apt-get update -qq
if [ ${#missing_packages[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing_packages[@]}"
fi
if [ ${#missing_bare[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing_bare[@]}"
fi

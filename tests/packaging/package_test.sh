#!/usr/bin/env bash
# The Debian package as cpack builds it from the build folder: its file
# list and dependencies, lintian (no error), desktop-file-validate, then the
# package installed with dpkg into a scratch root and the installed programs
# run from there: the version, a demo made anywhere, the check and the
# program on it, the man pages.
#   package_test.sh BUILD_DIR VERSION
set -uo pipefail
build="$1" version="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" > "$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb="$scratch/package/lamelio_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$scratch/package"; echo "FAIL: no $deb"; exit 1; }

# The files a user needs, each where Debian looks for it.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' > "$scratch/files"
for path in usr/bin/lamelio usr/bin/lamelio-check usr/bin/lamelio-headless usr/bin/lamelio-cmd \
            usr/bin/lamelio-cmd-zip usr/bin/lamelio-demo usr/bin/lamelio-launcher \
            usr/share/man/man1/lamelio.1.gz usr/share/man/man1/lamelio-check.1.gz \
            usr/share/man/man1/lamelio-headless.1.gz usr/share/man/man1/lamelio-cmd.1.gz \
            usr/share/man/man1/lamelio-demo.1.gz usr/share/man/man1/lamelio-launcher.1.gz \
            usr/share/man/man1/lamelio-cmd-zip.1.gz usr/share/man/man5/lamelio.map.5.gz \
            usr/share/applications/lamelio.desktop usr/share/icons/hicolor/scalable/apps/lamelio.svg \
            usr/share/lamelio/tools/make-demo.sh usr/share/lamelio/tools/demo/orders.py \
            usr/share/lamelio/data/orders.txt usr/share/lamelio/data/help.txt usr/share/lamelio/data/zostava.frm \
            usr/share/doc/lamelio/copyright usr/share/doc/lamelio/changelog.gz; do
  grep -qx "$path" "$scratch/files" || fail "the package lacks $path"
done
grep -v '^usr/\(bin\|share/\(lamelio\|man\|applications\|icons\|doc/lamelio\)\)/' "$scratch/files" \
  | grep -v '/$' | sed 's/^/FAIL: a file out of place: /' | tee "$scratch/strays"
[ -s "$scratch/strays" ] && failures=$((failures + 1))

# The libraries as dpkg-shlibdeps found them, what the demo builder runs
# and the PDF printer's font.
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libc6 libncursesw6 libzip4 libstdc++6 libpangocairo-1.0-0 python3-dbf fonts-dejavu-core; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

if command -v lintian > /dev/null; then
  lintian --fail-on error "$deb" > "$scratch/lintian" 2>&1 || fail "lintian: $(grep '^E:' "$scratch/lintian")"
  grep -E '^[EW]:' "$scratch/lintian"
else
  echo "lintian is not installed: not run"
fi

root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The root holds no libraries: the dependencies are the machine's own.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" > "$scratch/dpkg" 2>&1 \
  || { cat "$scratch/dpkg"; fail "dpkg -i"; }

if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$root/usr/share/applications/lamelio.desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is not installed: not run"
fi

bin="$root/usr/bin"
[ "$("$bin/lamelio" --version)" = "lamelio $version" ] || fail "lamelio --version: $("$bin/lamelio" --version)"
# The installed demo builder finds its scripts and data under share/lamelio,
# from any folder, and leaves nothing beside them.
demo="$scratch/anywhere/firma"
(cd / && "$bin/lamelio-demo" "$demo" > "$scratch/demo.log" 2>&1) || fail "lamelio-demo: $(cat "$scratch/demo.log")"
[ -z "$(find "$root/usr/share/lamelio" -name __pycache__)" ] || fail "lamelio-demo left __pycache__ in share"
out="$(cd / && "$bin/lamelio-check" "$demo")" || fail "lamelio-check on the demo: $out"
# The installed program on the demo: its start-up runs the installed command
# interpreter beside it, which would show " Chyba 2 " were it missing.
(cd / && "$bin/lamelio-headless" "$demo" --keys 'Esc "a"' --screen "$scratch/screen.txt") \
  || fail "the installed program on the demo ended with $?"
grep -q "Chyba" "$scratch/screen.txt" && fail "the installed program: $(grep Chyba "$scratch/screen.txt")"

for page in "$root"/usr/share/man/man*/*.gz; do
  warnings="$(man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null)"
  [ -z "$warnings" ] || fail "man -l $(basename "$page"): $warnings"
  [ -n "$(man -l "$page" 2>/dev/null | head -c 1)" ] || fail "man -l $(basename "$page") shows nothing"
done

[ $failures -eq 0 ] && echo "package: all checks pass"
exit $((failures > 0))

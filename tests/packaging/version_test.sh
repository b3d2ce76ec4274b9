#!/usr/bin/env bash
# The version the build gives the programs (cmake/LamelioVersion.cmake),
# for a source without git, a git checkout before its first tag, and one
# after a tag vX.Y.
#   version_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

version_of() {  # the version of the source in $1
  printf 'include(%s/cmake/LamelioVersion.cmake)\nlamelio_version(v "%s" 4.1)\nmessage("${v}")\n' \
    "$source_dir" "$1" > "$scratch/version.cmake"
  cmake -P "$scratch/version.cmake" 2>&1
}

mkdir "$scratch/tarball"
[ "$(version_of "$scratch/tarball")" = "4.1" ] || fail "without git: $(version_of "$scratch/tarball")"

if command -v git > /dev/null; then
  repo="$scratch/repo"
  git init -q "$repo"
  commit() { git -C "$repo" -c user.name=t -c user.email=t@example.com commit -q --allow-empty -m "$1"; }
  commit one
  # A source unpacked inside another checkout is a source without git.
  mkdir "$repo/tarball"
  [ "$(version_of "$repo/tarball")" = "4.1" ] || fail "inside a checkout: $(version_of "$repo/tarball")"
  commit two
  hash="$(git -C "$repo" rev-parse --short HEAD)"
  [ "$(version_of "$repo")" = "4.1+2.g$hash" ] || fail "before a tag: $(version_of "$repo"), not 4.1+2.g$hash"
  git -C "$repo" tag v5.0
  commit three
  hash="$(git -C "$repo" rev-parse --short HEAD)"
  [ "$(version_of "$repo")" = "5.0+1.g$hash" ] || fail "after v5.0: $(version_of "$repo"), not 5.0+1.g$hash"
  # A version Debian takes: the package is named after it.
  dpkg --compare-versions "5.0+1.g$hash" gt "4.1+2.g$hash" || fail "a tag's version is not newer"
else
  echo "git is not installed: only the source without git checked"
fi

[ $failures -eq 0 ] && echo "version: all cases pass"
exit $((failures > 0))

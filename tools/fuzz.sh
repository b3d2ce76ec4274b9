#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it on its corpus folder.
#   tools/fuzz.sh TARGET [SECONDS [LIBFUZZER-FLAGS...]]
#   e.g. tools/fuzz.sh table_fuzz 60
#        tools/fuzz.sh cmd_fuzz 600 -jobs=2 -workers=2 -close_fd_mask=2
# Installs clang first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: tools/fuzz.sh TARGET [SECONDS [LIBFUZZER-FLAGS...]]}
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
tools/install-deps.sh --fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMELIO_FUZZ=ON >/dev/null
cmake --build build-fuzz --target "$target"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# A target's own corpus lies beside its source (tests/ROOM/NAME_corpus or a
# shared ROOM_corpus); it is copied so that the run does not grow it.
for seed in tests/*/"${target%_fuzz}"_corpus tests/*/"${target}"_corpus; do
  [ -d "$seed" ] && cp -r "$seed"/. "$corpus"/
done
exec "build-fuzz/tests/$target" -max_total_time="$seconds" "$@" "$corpus"

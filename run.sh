#!/usr/bin/env bash
# Sets everything up and starts Lamelio on the demo installation.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMELIO_TESTS=OFF >/dev/null
cmake --build build
if [ ! -d demo ]; then
  if [ -x tools/make-demo.sh ]; then tools/make-demo.sh demo; else mkdir -p demo; fi
fi
cd demo
exec ../build/tools/lamelio

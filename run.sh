#!/usr/bin/env bash
# Sets everything up and starts Lamelio on the demo installation.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAMELIO_TESTS=OFF >/dev/null
cmake --build build
# The demo is made once; a demo left half made by a failure is not kept.
if [ ! -d demo ]; then
  tools/make-demo.sh demo || { rm -rf demo; exit 1; }
fi
cd demo
exec ../build/tools/lamelio

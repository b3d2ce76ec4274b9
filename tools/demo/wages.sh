#!/usr/bin/env bash
# The folder of the wage statements.
set -euo pipefail
mkdir -p "$2/mzdy"

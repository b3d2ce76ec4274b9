#!/usr/bin/env bash
# The folder of the FAX sheets.
set -euo pipefail
mkdir -p "$2/faxy"

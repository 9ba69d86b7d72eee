#!/usr/bin/env bash
# Builds and runs every test.  Usage: scripts/test.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/test-tools.sh
scripts/build.sh "$dir"
ctest --test-dir "$dir" --output-on-failure -j "${KV_JOBS:-$(nproc)}"

#!/usr/bin/env bash
# Configures and builds the project.  Usage: scripts/build.sh [build-folder] [extra cmake options]
# With KV_SANITIZE=1 in the environment the build uses AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
opts=()
[ "${KV_SANITIZE:-0}" = 1 ] && opts+=(-DKV_SANITIZE=ON -DKV_BENCH=OFF)
cmake -S . -B "$dir" -G Ninja "${opts[@]}" "$@" >/dev/null
cmake --build "$dir" -j "${KV_JOBS:-$(nproc)}"

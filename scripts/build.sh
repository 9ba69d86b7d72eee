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
# Parallel compile jobs: KV_JOBS, else one per processor, but no more than one per GB of free
# memory (a compile of the sanitizer build takes up to 0.8 GB; more jobs than memory allows get
# killed, and the build fails).
jobs=${KV_JOBS:-}
if [ -z "$jobs" ]; then
  jobs=$(nproc)
  free_gb=$(awk '/^MemAvailable:/ {print int($2 / 1048576)}' /proc/meminfo 2>/dev/null || true)
  if [ -n "$free_gb" ] && [ "$free_gb" -lt "$jobs" ]; then jobs=$((free_gb > 0 ? free_gb : 1)); fi
fi
cmake --build "$dir" -j "$jobs"

#!/usr/bin/env bash
# Builds the DWF package fuzz target with clang and runs it.  Usage: fuzz/dwf_package/run.sh [seconds]
# New inputs are kept in build-fuzz/dwf_package_corpus; crashes land in build-fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-600}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON \
  -DKV_TESTS=OFF -DKV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target dwf_package_fuzz -j "${KV_JOBS:-8}"
mkdir -p build-fuzz/dwf_package_corpus
seeds=("$root/fuzz/dwf_package/seeds")
# The sample DWF files are seeds too, when they are there (read in place, never copied).
# The sample DWF files are seeds too: the project's own, and the DWF Toolkit samples beside the
# project when they are there (read in place, never copied in).
samples=${KV_SAMPLES_DIR:-$root/tests/data/samples}
shared=${KV_SHARED_SAMPLES_DIR:-$root/../shared/samples}
[ -d "$shared" ] || shared="$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null)/../../shared/samples"
[ -d "$samples/dwf" ] && seeds+=("$samples/dwf")
[ -d "$shared/dwf" ] && seeds+=("$shared/dwf")
cd build-fuzz
exec ./fuzz/dwf_package/dwf_package_fuzz -max_total_time="$seconds" -max_len=131072 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 dwf_package_corpus "${seeds[@]}"

#!/usr/bin/env bash
# Builds the DWG reader's fuzz target with clang and runs it.  Usage: fuzz/dwg_reader/run.sh [seconds]
# KV_FUZZ_JOBS (default 1) runs that many fuzzing processes side by side on the same corpus.
# Every sample DWG file is a seed, the large ones too (unlike fuzz/run_target.sh, which takes the
# small samples only): they are the only R2004 and R2007 files. New inputs are kept in
# build-fuzz/dwg_reader_corpus and crashes land in build-fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-600}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON \
  -DKV_TESTS=OFF -DKV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target dwg_reader_fuzz -j "${KV_JOBS:-8}"
mkdir -p build-fuzz/dwg_reader_corpus build-fuzz/dwg_reader_samples
samples=${KV_SAMPLES_DIR:-$root/tests/data/samples}
find "$samples/dwg" -name '*.dwg' -exec cp -f {} build-fuzz/dwg_reader_samples/ \;
cd build-fuzz
jobs=${KV_FUZZ_JOBS:-1}
exec ./fuzz/dwg_reader/dwg_reader_fuzz -max_total_time="$seconds" -max_len=1400000 -timeout=20 -rss_limit_mb=4096 \
  -jobs="$jobs" -workers="$jobs" -print_final_stats=1 dwg_reader_corpus dwg_reader_samples

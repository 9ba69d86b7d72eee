#!/usr/bin/env bash
# Builds the DXF reader's fuzz target with clang and runs it.  Usage: fuzz/dxf_reader/run.sh [seconds]
# New inputs are kept in build-fuzz/dxf_reader_corpus; crashes land in build-fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-600}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON \
  -DKV_TESTS=OFF -DKV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target dxf_reader_fuzz -j "${KV_JOBS:-8}"
mkdir -p build-fuzz/dxf_reader_corpus
seeds=("$root/fuzz/dxf_reader/seeds")
# The small sample drawings the project holds are seeds too.
samples=${KV_SAMPLES_DIR:-$root/tests/data/samples}
if [ -d "$samples/dxf" ]; then
  mkdir -p build-fuzz/dxf_reader_samples
  find "$samples/dxf" -name '*.dxf' -size -200k -exec cp -f {} build-fuzz/dxf_reader_samples/ \;
  seeds+=("$root/build-fuzz/dxf_reader_samples")
fi
cd build-fuzz
exec ./fuzz/dxf_reader/dxf_reader_fuzz -max_total_time="$seconds" -max_len=262144 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 dxf_reader_corpus "${seeds[@]}"

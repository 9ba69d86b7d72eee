#!/usr/bin/env bash
# Builds one fuzz target with clang and runs it, seeded with its own seeds and the project's
# samples of its kind.
#   Usage: fuzz/run_target.sh <target> <sample folder> <sample extension> <longest input> [seconds]
# New inputs are kept in build-fuzz/<target>_corpus; crashes land in build-fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
target=$1
kind=$2
extension=$3
max_len=$4
seconds=${5:-600}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON \
  -DKV_TESTS=OFF -DKV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${target}_fuzz" -j "${KV_JOBS:-8}"
mkdir -p "build-fuzz/${target}_corpus"
seeds=("$root/fuzz/$target/seeds")
# The small sample drawings the project holds are seeds too.
samples=${KV_SAMPLES_DIR:-$root/tests/data/samples}
if [ -d "$samples/$kind" ]; then
  mkdir -p "build-fuzz/${target}_samples"
  find "$samples/$kind" -name "*$extension" -size -200k -exec cp -f {} "build-fuzz/${target}_samples/" \;
  seeds+=("$root/build-fuzz/${target}_samples")
fi
cd build-fuzz
exec "./fuzz/$target/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "${target}_corpus" "${seeds[@]}"

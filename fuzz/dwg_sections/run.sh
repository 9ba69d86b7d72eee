#!/usr/bin/env bash
# Builds the paged DWG organisations' fuzz target with clang and runs it.
# Usage: fuzz/dwg_sections/run.sh [seconds [more libFuzzer options, e.g. -fork=4]]
# New inputs are kept in build-fuzz/dwg_sections_corpus; crashes land in build-fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-600}
shift || true
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON \
  -DKV_TESTS=OFF -DKV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target dwg_sections_fuzz -j "${KV_JOBS:-8}"
rm -rf build-fuzz/dwg_sections_samples
mkdir -p build-fuzz/dwg_sections_corpus build-fuzz/dwg_sections_samples
# Seeds: small files of each paged release (fuzz/dwg_sections/seeds), the small DWG samples and
# the R2007 one; large samples would only slow the fuzzer down.
samples=${KV_SAMPLES_DIR:-$root/tests/data/samples}
if [ -d "$samples/dwg" ]; then
  for f in "$samples"/dwg/*.dwg; do
    case "$(head -c 6 "$f")" in
      AC1021) cp -f "$f" build-fuzz/dwg_sections_samples/ ;;
      AC1018|AC1024|AC1027|AC1032) [ "$(stat -c %s "$f")" -lt 200000 ] && cp -f "$f" build-fuzz/dwg_sections_samples/ ;;
    esac
  done
fi
cd build-fuzz
exec ./fuzz/dwg_sections/dwg_sections_fuzz -max_total_time="$seconds" -max_len=1200000 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$@" dwg_sections_corpus "$root/fuzz/dwg_sections/seeds" dwg_sections_samples

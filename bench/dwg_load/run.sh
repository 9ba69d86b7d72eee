#!/usr/bin/env bash
# The DWG reader's load speed and memory on the largest sample DWG files, each beside the DXF
# reader on the same drawing saved as DXF, then the 140,000-entity drawing as DWG and as DXF.
# Usage: bench/dwg_load/run.sh [build folder] [runs]
# Then each DWG against its DXF twin in alternating rounds (KV_BENCH_ROUNDS, 10 by default; 0
# leaves them out): a round loads the DWG best-of-10 and the DXF best-of-10, in turns which goes
# first. The verdict takes the median of the rounds' DWG/DXF ratios, which a machine whose speed
# drifts from one second to the next moves far less than a best-of-N of each alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-20}
cmake --build "$build" --target dwg_load_bench dxf_gen -j "${KV_JOBS:-8}" >/dev/null
samples=${KV_SAMPLES_DIR:-tests/data/samples}
bench="$build/bench/dwg_load/dwg_load_bench"
# Each sample DWG and its DXF twin (the same drawing; R14 and R2007 beside the nearest DXF).
pairs=("AC1015.dwg AC1015_ascii.dxf" "AC1018.dwg AC1018_ascii.dxf" "AC1024.dwg AC1024_ascii.dxf"
       "AC1032.dwg AC1032_ascii.dxf" "AC1014.dwg AC1015_ascii.dxf" "AC1021.dwg AC1018_ascii.dxf")
for pair in "${pairs[@]}"; do
  set -- $pair
  for f in "$samples/dwg/acadsharp_sample_$1" "$samples/dxf/acadsharp_sample_$2"; do
    "$bench" "$f" "$runs"
  done
  echo
done
# The 140,000-entity drawing of bench/dxf_load's generator, as DXF and written as AC1024 DWG.
drawing="$build/bench/dwg_load/bench140k.dxf"
[ -f "$drawing" ] || "$build/bench/dxf_load/dxf_gen" "$drawing"
[ -f "${drawing%.dxf}.dwg" ] || "$bench" --write-dwg "$drawing" "${drawing%.dxf}.dwg"
for f in "${drawing%.dxf}.dwg" "$drawing"; do
  "$bench" "$f" "$(( runs < 5 ? runs : 5 ))"
done

rounds=${KV_BENCH_ROUNDS:-10}
[ "$rounds" -gt 0 ] || exit 0
best() { "$bench" "$1" 10 | awk '/^load:/ {print $2}'; }
echo "DWG against its DXF twin, $rounds alternating rounds of best-of-10 loads (ms):"
compare() {
  local dwg=$1 dxf=$2 a b i
  for i in $(seq "$rounds"); do
    if [ $((i % 2)) = 1 ]; then a=$(best "$dwg"); b=$(best "$dxf"); else b=$(best "$dxf"); a=$(best "$dwg"); fi
    echo "$a $b"
  done | python3 -c '
import statistics, sys
name = sys.argv[1]
pairs = [tuple(map(float, line.split())) for line in sys.stdin if line.strip()]
dwg = statistics.median(a for a, _ in pairs)
dxf = statistics.median(b for _, b in pairs)
ratio = statistics.median(a / b for a, b in pairs)
verdict = "met" if ratio <= 1 else "not met"
print("  %-8s DWG median %7.2f  DXF median %7.2f  DWG/DXF per round %.3f  (entities/s at least the DXF reader'"'"'s: %s)" % (name, dwg, dxf, ratio, verdict))
' "$3"
}
for pair in "${pairs[@]}"; do
  set -- $pair
  compare "$samples/dwg/acadsharp_sample_$1" "$samples/dxf/acadsharp_sample_$2" "${1%.dwg}"
done
compare "${drawing%.dxf}.dwg" "$drawing" "140k"

#!/usr/bin/env bash
# The DWG reader's load speed and memory on the largest sample DWG files, each beside the DXF
# reader on the same drawing saved as DXF, then the 140,000-entity drawing as DWG and as DXF.
# Usage: bench/dwg_load/run.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-20}
cmake --build "$build" --target dwg_load_bench dxf_gen -j "${KV_JOBS:-8}" >/dev/null
samples=${KV_SAMPLES_DIR:-tests/data/samples}
for pair in "AC1015.dwg AC1015_ascii.dxf" "AC1018.dwg AC1018_ascii.dxf" "AC1024.dwg AC1024_ascii.dxf" \
            "AC1032.dwg AC1032_ascii.dxf" "AC1014.dwg AC1015_ascii.dxf" "AC1021.dwg AC1018_ascii.dxf"; do
  set -- $pair
  for f in "$samples/dwg/acadsharp_sample_$1" "$samples/dxf/acadsharp_sample_$2"; do
    "$build/bench/dwg_load/dwg_load_bench" "$f" "$runs"
  done
  echo
done
# The 140,000-entity drawing of bench/dxf_load's generator, as DXF and written as AC1024 DWG.
drawing="$build/bench/dwg_load/bench140k.dxf"
[ -f "$drawing" ] || "$build/bench/dxf_load/dxf_gen" "$drawing"
[ -f "${drawing%.dxf}.dwg" ] || "$build/bench/dwg_load/dwg_load_bench" --write-dwg "$drawing" "${drawing%.dxf}.dwg"
for f in "${drawing%.dxf}.dwg" "$drawing"; do
  "$build/bench/dwg_load/dwg_load_bench" "$f" "$(( runs < 5 ? runs : 5 ))"
done

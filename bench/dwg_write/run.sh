#!/usr/bin/env bash
# The DWG writer on the 140,000-entity benchmark drawing (bench/dxf_load's generator): writing
# speed, the speed of reading the file back, and peak memory.  Usage: bench/dwg_write/run.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-5}
cmake --build "$build" --target dwg_write_bench dxf_gen -j "${KV_JOBS:-8}" >/dev/null
drawing="$build/bench/dwg_write/bench140k.dxf"
[ -f "$drawing" ] || "$build/bench/dxf_load/dxf_gen" "$drawing"
"$build/bench/dwg_write/dwg_write_bench" "$drawing" "$runs"

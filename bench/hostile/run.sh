#!/usr/bin/env bash
# Time and peak memory of the program on hostile inputs: nested-block bombs, arrays of arrays,
# 50,000 layers, 80,000 workspace variables and 100,000 nested arrays in a parameter document.
# Each line: the case, the exit status, seconds, peak resident memory and whether an SVG was
# written.  Usage: bench/hostile/run.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
program=$(pwd)/${1:-build}/kv2025
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 bench/hostile/make_inputs.py "$work"
cd "$work"
run() {
  local name=$1
  shift
  rm -f out.svg
  local status=0
  /usr/bin/time -f "%e %M" -o time.txt "$program" "$@" > log.txt 2>&1 || status=$?
  read -r seconds kilobytes < <(tail -n 1 time.txt)
  printf "%-22s exit %-4s %7ss %8s MB  svg: %s\n" "$name" "$status" "$seconds" "$((kilobytes / 1024))" \
    "$([ -f out.svg ] && echo yes || echo no)"
}
for depth in 6 7 8 10; do run "bomb $depth deep" "bomb$depth.dxf" out.svg; done
run "300x300 of 300x300" arrays.dxf out.svg
run "50,000 layers" layers.dxf out.svg
run "80,000 variables" plain.dxf out.svg -JSON=variables.json
run "100,000 nested arrays" plain.dxf out.svg -JSON=nested.json

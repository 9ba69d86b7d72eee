#!/usr/bin/env bash
# Guards changes of structure: runs the program over every DXF (or DWG) sample in every space mode and
# output kind it writes (SVG, SVGZ, DXF, listings, side files) and compares two such runs byte for
# byte.
#
#   scripts/compare-outputs.sh run <kv2025 program> <result folder>
#   scripts/compare-outputs.sh compare <result folder A> <result folder B>
#   scripts/compare-outputs.sh pack <result folder> <archive.tar.zst>   (keeps a baseline compact)
#
# Every case runs in a work folder whose path is the same from one run to the next (KV_CMP_WORK,
# /tmp/kvcmp-work by default), so that paths the program writes into its files do not differ.
# The result folder holds, per sample and case, the files the run left and "status" (exit value).
# The comparison (scripts/compare_outputs.py) is byte for byte except for the random SVG document
# id and the time stamps of critical_errors.log; compressed SVG is compared uncompressed.
# KV_CMP_JOBS sets how many runs go at once (4 by default).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
samples=${KV_CMP_SAMPLES:-$root/tests/data/samples/dxf}
work=${KV_CMP_WORK:-/tmp/kvcmp-work}
jobs=${KV_CMP_JOBS:-4}

# One case a line: name, then the options (output name first).
cases() {
  cat <<'EOF'
svg out.svg -F=SVG
svgz out.svgz -F=SVGZ
model out.svg -MODEL
paper out.svg -PAPER
first out.svg -FIRST
allpaper out.svg -ALLPAPER
allpaperz out.svgz -F=SVGZ -ALLPAPER
basic out.svg -BASIC
all out.svg -ALL
allmodel out.svg -ALLMODEL
views out.svg -VIEWSONLY
extents out.svg -MODEL -EXTENTS
dxf copy.dxf -F=DXF
csv out.svg -CSV
csvall out.svg -CSV -ALL
alllayers out.svg -ALLLAYERS
dxlist list.svg -DXList
ba1 out.svg -BA1
listarea out.svg -LISTAREA
rooms out.svg -RL=0 -TL=0 -CSV
handles out.svg -HL=0 -HANDLEBASED -TT -ST -PTS
lists out.svg -LOFF=0 -SVGTOL=0.5 -PREC=HIGH -MARGIN=5 -FONT=Verdana
lines out.svg -GRAY -LWMIN=0.1 -LWS=2 -LTS=3 -FSMIN=2 -NOBLOCKS -JSUNICODE
blanks out.svgz -F=SVGZ -BA=x -REPO -POINTCIRCLE -LON=0
EOF
}

run_case() {  # program sample case-name output options...
  local program=$1 sample=$2 name=$3 output=$4
  shift 4
  local base
  base=$(basename "$sample")
  local dir="$work/$base/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$sample" "$dir/$base"
  local status=0
  (cd "$dir" && "$program" "$base" "$output" "$@" -QUIET >/dev/null 2>&1) || status=$?
  rm -f "$dir/$base"
  echo "$status" >"$dir/status"
}

cmd_run() {
  local program result
  program=$(readlink -f "$1")
  result=$2
  [ -x "$program" ] || { echo "not a program: $program" >&2; exit 2; }
  rm -rf "$work" "$result"
  mkdir -p "$work" "$result"
  export -f run_case
  export work
  # DXF and DWG samples alike (KV_CMP_SAMPLES names a folder of either).
  for sample in "$samples"/*.dxf "$samples"/*.dwg; do
    [ -e "$sample" ] || continue
    while read -r name output options; do
      printf '%s\t%s\t%s\t%s' "$program" "$sample" "$name" "$output"
      for option in $options; do printf '\t%s' "$option"; done
      printf '\n'
    done < <(cases)
  done | xargs -d '\n' -n 1 -P "$jobs" bash -c 'IFS=$'"'"'\t'"'"' read -r -a a <<<"$1"; run_case "${a[@]}"' _
  cp -a "$work"/. "$result"/
  rm -rf "$work"
  echo "$(find "$result" -type f | wc -l) files in $result"
}

cmd_compare() {
  python3 "$root/scripts/compare_outputs.py" "$1" "$2"
}

cmd_pack() {
  tar -C "$1" -cf - . | zstd -q -19 -T4 -o "$2"
}

case "${1:-}" in
  run) shift; cmd_run "$@" ;;
  compare) shift; cmd_compare "$@" ;;
  pack) shift; cmd_pack "$@" ;;
  *) sed -n '2,16p' "$0"; exit 1 ;;
esac

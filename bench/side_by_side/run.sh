#!/usr/bin/env bash
# kv2025 beside other DXF programs: each drawing converted to SVG (model space) by kv2025, printed
# to PDF by LibreCAD (dxf2pdf, headless), read by GDAL's ogrinfo (reading only, no output) and
# drawn to SVG by ezdxf's drawing add-on; the wall time and peak memory of every run, then the
# time of each stage of kv2025's run (one more run with KV_STAGE_TIMES).
#
#   bench/side_by_side/run.sh [build folder]
#
# The drawings: the 140,000-entity drawing of bench/dxf_load's generator, the same ten times over
# (1.4 million entities), the generator's "rich" drawing (texts, hatches, block references with
# attributes) and the acadsharp AC1018 sample. Generated drawings are kept in the work folder and
# reused by later runs. Settings (environment):
#   KV_BENCH_WORK       work folder (/tmp/kv-side-by-side)
#   KV_PROGRAM          the kv2025 to time (<build folder>/kv2025)
#   KV_BENCH_RUNS       kv2025 runs per drawing, the fastest counts (3)
#   KV_BENCH_TIMEOUT    seconds each other program may take per drawing (600)
#   KV_BENCH_DRAWINGS   drawings to run, of: 140k 1.4M rich ac1018 (all)
#   KV_BENCH_TOOLS      programs to run, of: kv2025 librecad ogrinfo ezdxf (all)
# Tools: scripts/bench-tools.sh installs LibreCAD, GDAL, ezdxf and GNU time.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=${KV_BENCH_WORK:-/tmp/kv-side-by-side}
program=$(readlink -f "${KV_PROGRAM:-$build/kv2025}")
generator=$build/bench/dxf_load/dxf_gen
runs=${KV_BENCH_RUNS:-3}
limit=${KV_BENCH_TIMEOUT:-600}
drawings=${KV_BENCH_DRAWINGS:-140k 1.4M rich ac1018}
tools=${KV_BENCH_TOOLS:-kv2025 librecad ogrinfo ezdxf}
stages=(read preprocess vectorize model write other)

[ -x "$program" ] || { echo "no kv2025 program: $program" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time is missing (scripts/bench-tools.sh)" >&2; exit 2; }
mkdir -p "$work"
wanted() { [[ " $2 " == *" $1 "* ]]; }

# The drawing file of a name, generated when missing; empty when it cannot be had.
drawing_file() {
  local name=$1 file
  case $name in
    140k) file=$work/plain-140k.dxf; [ -s "$file" ] || "$generator" "$file" >&2 || rm -f "$file" ;;
    1.4M) file=$work/plain-1.4M.dxf; [ -s "$file" ] || "$generator" "$file" 10 >&2 || rm -f "$file" ;;
    rich) file=$work/rich.dxf; [ -s "$file" ] || "$generator" --rich "$file" >&2 || rm -f "$file" ;;
    ac1018) file=$root/tests/data/samples/dxf/acadsharp_sample_AC1018_ascii.dxf ;;
    *) file= ;;
  esac
  [ -s "$file" ] && echo "$file"
  return 0
}

# Runs a command in the run folder under GNU time, at most `limit` seconds; sets the globals
# seconds, peak_mb and outcome (ok, "exit N", "signal N" or "timeout").
timed() {
  local limit=$1
  shift
  local report=$run_dir/time.txt status=0
  rm -f "$report"
  (cd "$run_dir" && /usr/bin/time -o "$report" -f '%e %M %x' timeout "$limit" "$@" >"$run_dir/log.txt" 2>&1) || status=$?
  local line
  line=$(tail -n 1 "$report" 2>/dev/null || true)
  read -r seconds peak_kb code <<<"$line"
  peak_mb=$(awk -v k="${peak_kb:-0}" 'BEGIN { printf "%.0f", k / 1024 }')
  if grep -q "terminated by signal" "$report" 2>/dev/null; then
    outcome="signal $(grep -o 'signal [0-9]*' "$report" | head -n 1 | cut -d' ' -f2)"
  elif [ "${code:-$status}" = 124 ]; then
    outcome=timeout
  elif [ "${code:-$status}" != 0 ]; then
    outcome="exit ${code:-$status}"
  else
    outcome=ok
  fi
}

# One cell of the table: "1.23 s, 45 MB", or what went wrong.
cell() {
  case $outcome in
    ok) printf '%s s, %s MB' "$seconds" "$peak_mb" ;;
    timeout) printf '> %s s' "$limit" ;;
    signal*) printf 'crashes (%s)' "$outcome" ;;
    *) printf 'fails (%s)' "$outcome" ;;
  esac
}

table=()
stage_rows=()
for name in $drawings; do
  file=$(drawing_file "$name")
  if [ -z "$file" ]; then
    echo "$name: no drawing (the generator cannot write it)" >&2
    continue
  fi
  size=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.0f MB", b / 1e6 }')
  echo "== $name: $file ($size)" >&2
  run_dir=$work/run-$name
  rm -rf "$run_dir"
  mkdir -p "$run_dir"
  ln -s "$file" "$run_dir/in.dxf"
  row="| $name, $size"
  if wanted kv2025 "$tools"; then
    best=
    for ((i = 1; i <= runs; ++i)); do
      timed 3600 "$program" in.dxf kv.svg -F=SVG -MODEL -QUIET
      echo "   kv2025 run $i: $(cell)" >&2
      [ "$outcome" = ok ] || break
      if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
        best=$seconds
        best_peak=$peak_mb
      fi
    done
    if [ "$outcome" = ok ]; then
      seconds=$best
      peak_mb=$best_peak
      row+=" | $(cell)"
      # The stages in a run of their own: the stage clock's marks do not count in the times above.
      rm -f "$run_dir/stages.txt"
      KV_STAGE_TIMES=$run_dir/stages.txt timed 3600 "$program" in.dxf kv.svg -F=SVG -MODEL -QUIET
      if [ "$outcome" = ok ] && [ -s "$run_dir/stages.txt" ]; then
        stage_row="| $name"
        for s in "${stages[@]}" total; do
          stage_row+=" | $(awk -v s="$s" '$1 == s { printf "%.3f", $2 }' "$run_dir/stages.txt")"
        done
        stage_rows+=("$stage_row |")
      else
        echo "   kv2025 wrote no stage times ($outcome)" >&2
      fi
    else
      row+=" | $(cell)"
    fi
    rm -f "$run_dir/kv.svg"
  fi
  if wanted librecad "$tools"; then
    # The PDF is named after the input (in.pdf), fitted to the page.
    rm -f "$run_dir/in.pdf"
    QT_QPA_PLATFORM=offscreen timed "$limit" librecad dxf2pdf -a in.dxf
    # LibreCAD exits 0 also when it wrote nothing.
    [ "$outcome" != ok ] || [ -s "$run_dir/in.pdf" ] || outcome="exit 0, no PDF"
    echo "   LibreCAD dxf2pdf: $(cell)" >&2
    row+=" | $(cell)"
    rm -f "$run_dir/in.pdf"
  fi
  if wanted ogrinfo "$tools"; then
    # -so with -al counts every feature of every layer: the whole file is read and parsed.
    timed "$limit" ogrinfo -ro -al -so in.dxf
    echo "   ogrinfo: $(cell)" >&2
    row+=" | $(cell)"
  fi
  if wanted ezdxf "$tools"; then
    timed "$limit" /usr/bin/python3 -m ezdxf draw in.dxf -o ezdxf.svg
    echo "   ezdxf draw: $(cell)" >&2
    row+=" | $(cell)"
    rm -f "$run_dir/ezdxf.svg"
  fi
  table+=("$row |")
done

header="| drawing"
rule="|---"
for t in $tools; do
  case $t in
    kv2025) header+=" | kv2025 (SVG, best of $runs)" ;;
    librecad) header+=" | LibreCAD dxf2pdf" ;;
    ogrinfo) header+=" | GDAL ogrinfo (read only)" ;;
    ezdxf) header+=" | ezdxf draw (SVG)" ;;
  esac
  rule+="|---"
done
echo
echo "$header |"
echo "$rule|"
printf '%s\n' "${table[@]}"
if [ ${#stage_rows[@]} -gt 0 ]; then
  echo
  echo "kv2025 stages, wall seconds of one run with KV_STAGE_TIMES:"
  echo
  echo "| drawing | read | pre-processing | vectorize | model | write | other | total |"
  echo "|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${stage_rows[@]}"
fi

#!/usr/bin/env bash
# Builds the W2D reader's fuzz target with clang and runs it.  Usage: fuzz/w2d_reader/run.sh [seconds]
# New inputs are kept in build-fuzz/w2d_reader_corpus; crashes land in build-fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-600}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON \
  -DKV_TESTS=OFF -DKV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target w2d_reader_fuzz -j "${KV_JOBS:-8}"
mkdir -p build-fuzz/w2d_reader_corpus build-fuzz/w2d_reader_samples
seeds=("$root/fuzz/w2d_reader/seeds")
# The W2D streams inside the sample DWF files are seeds too, when the samples are there.
# The W2D streams inside the sample DWF files are seeds too: the project's own, and the DWF
# Toolkit samples beside the project when they are there (read in place, never copied in).
samples=${KV_SAMPLES_DIR:-$root/tests/data/samples}
shared=${KV_SHARED_SAMPLES_DIR:-$root/../shared/samples}
[ -d "$shared" ] || shared="$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null)/../../shared/samples"
for folder in "$samples/dwf" "$shared/dwf"; do
  [ -d "$folder" ] || continue
  python3 - "$folder" build-fuzz/w2d_reader_samples <<'PY'
import io, os, sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
for name in os.listdir(src):
    data = open(os.path.join(src, name), 'rb').read()
    try:
        z = zipfile.ZipFile(io.BytesIO(data[12:]))
    except zipfile.BadZipFile:
        continue
    for i, info in enumerate(z.infolist()):
        if info.filename.lower().endswith('.w2d'):
            open(os.path.join(dst, '%s_%d.w2d' % (name, i)), 'wb').write(z.read(info))
PY
done
seeds+=("$root/build-fuzz/w2d_reader_samples")
cd build-fuzz
exec ./fuzz/w2d_reader/w2d_reader_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 w2d_reader_corpus "${seeds[@]}"

#!/usr/bin/env bash
# Builds the DXF reader's fuzz target with clang and runs it.  Usage: fuzz/dxf_reader/run.sh [seconds]
# New inputs are kept in build-fuzz/dxf_reader_corpus; crashes land in build-fuzz/ as crash-*.
exec "$(dirname "$0")/../run_target.sh" dxf_reader dxf .dxf 262144 "${1:-600}"

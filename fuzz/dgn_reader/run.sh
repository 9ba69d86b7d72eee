#!/usr/bin/env bash
# Builds the DGN reader's fuzz target with clang and runs it.  Usage: fuzz/dgn_reader/run.sh [seconds]
# New inputs are kept in build-fuzz/dgn_reader_corpus; crashes land in build-fuzz/ as crash-*.
exec "$(dirname "$0")/../run_target.sh" dgn_reader dgn .dgn 65536 "${1:-600}"

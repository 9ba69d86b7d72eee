#!/usr/bin/env bash
# Builds the whole-program fuzz target with clang and runs it.  Usage: fuzz/whole_program/run.sh [seconds]
# Seeds: the crafted drawings in fuzz/whole_program/seeds and the project's DXF samples. New inputs
# are kept in build-fuzz/whole_program_corpus; crashes land in build-fuzz/ as crash-*.
exec "$(dirname "$0")/../run_target.sh" whole_program dxf .dxf 262144 "${1:-600}"

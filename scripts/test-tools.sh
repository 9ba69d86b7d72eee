#!/usr/bin/env bash
# Installs the independent readers the tests compare with (LibreDWG's WebAssembly build for DWG
# files) into tests/tools from the package kept in tests/tools/vendor, exactly as the lock file
# gives it, without reaching a registry; again only when the lock file
# changed. Run by scripts/setup.sh and by scripts/test.sh, so that a second clone on a machine
# already set up tests as much as the first.
set -euo pipefail
tools="$(cd "$(dirname "$0")/.." && pwd)/tests/tools"
if [ ! -f "$tools/node_modules/.package-lock.json" ] || [ "$tools/package-lock.json" -nt "$tools/node_modules/.package-lock.json" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    # The tests that need these readers say so themselves: they fail in CI and skip elsewhere.
    echo "test tools: npm is missing, the DWG reader of the tests is not installed (run scripts/setup.sh)" >&2
    [ -z "${CI:-}" ] || exit 1
    exit 0
  fi
  echo "test tools: npm ci in tests/tools"
  (cd "$tools" && npm ci --offline --no-audit --no-fund)
fi

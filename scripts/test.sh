#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# default build's tests (unit, integration, window and end-to-end under
# Xvfb), the unit tests again under AddressSanitizer and UBSan, and the
# JSON fuzzer for a bounded time (ORVAN_FUZZ_SECONDS, default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh

echo "== default build"
scripts/build.sh default
ctest --preset default -j "$(nproc)"

echo "== sanitizers"
scripts/build.sh sanitize
ctest --preset sanitize -j "$(nproc)"

if [ -x tests/fuzz/run.sh ]; then
  echo "== fuzzing"
  tests/fuzz/run.sh "${ORVAN_FUZZ_SECONDS:-60}"
fi

#!/usr/bin/env bash
# Builds the fuzz preset and fuzzes the envelope readers for the given time:
#   tests/fuzz/run.sh <seconds>
# The work corpus lives in build/fuzz/corpus-work, seeded from tests/fuzz/corpus.
# An input that crashes is copied into tests/fuzz/regressions/ (replayed by the
# normal tests) and the script exits non-zero.
set -euo pipefail
seconds=${1:?usage: tests/fuzz/run.sh <seconds>}
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target envelope_fuzz

work=build/fuzz/corpus-work
artifacts=build/fuzz/artifacts
mkdir -p "$work" "$artifacts"
rm -f "$artifacts"/*
cp -n tests/fuzz/corpus/* "$work"/

status=0
build/fuzz/tests/fuzz/envelope_fuzz "$work" -max_total_time="$seconds" -max_len=8192 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 || status=$?

if [ "$status" -ne 0 ]; then
  for finding in "$artifacts"/*; do
    [ -e "$finding" ] || continue
    cp "$finding" tests/fuzz/regressions/
    echo "saved $(basename "$finding") in tests/fuzz/regressions/" >&2
  done
  exit "$status"
fi

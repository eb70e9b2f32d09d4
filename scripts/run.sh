#!/usr/bin/env bash
# Installs what is missing, builds the console and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" default
exec "$root/build/default/src/main/orvan-console"

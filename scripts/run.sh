#!/usr/bin/env bash
# Installs what is missing, builds the console and starts it.
#
#   scripts/run.sh          the console, against ORVAN_API (or the built-in default)
#   scripts/run.sh --demo   the console against a local service with seeded data,
#                           started on a free loopback port and stopped with the console
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/default"

usage() {
  echo "usage: scripts/run.sh [--demo]"
  echo "  --demo  start a local service with a demo account (its e-mail and password are"
  echo "          printed) and point the console at it; ORVAN_API is not used then"
}
demo=false
case "${1-}" in
  "") ;;
  --demo) demo=true ;;
  -h | --help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then usage >&2; exit 2; fi

"$root/scripts/install-deps.sh"
targets=(orvan-console)
if $demo; then targets+=(orvan-local-service); fi
# In a subshell: the console keeps the caller's working directory, where its token file goes.
(
  cd "$root"
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)" --target "${targets[@]}"
)
console="$build/src/main/orvan-console"
if ! $demo; then exec "$console"; fi

# The demo keeps its own working directory, so its token file never mixes with a real service's.
demo_dir="$build/demo"
mkdir -p "$demo_dir"
# Every run's service is new and knows none of the tokens an earlier run's
# issued, so a token saved by an earlier demo would only get every page
# refused: each demo starts signed out. Only the demo's own file goes (a
# symbolic link there is removed, never what it points to).
rm -f -- "$demo_dir/.orvan_token"
service_log="$demo_dir/service.log"
email="demo@example.org"
password=$(head -c 9 /dev/urandom | base64 | tr '+/' 'xy')

# In its environment, which only this user can read: a command line every user can (ps).
ORVAN_LOCAL_SERVICE_PASSWORD="$password" "$build/local_service/orvan-local-service" --port 0 --email "$email" \
  >"$service_log" 2>&1 &
service_pid=$!
stop_service() {
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
}
trap stop_service EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Its first line is the base URL.
base_url=""
for _ in $(seq 100); do
  if [ "$(wc -l <"$service_log")" -ge 1 ]; then
    base_url=$(head -n 1 "$service_log")
    break
  fi
  if ! kill -0 "$service_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
case "$base_url" in
  http://127.0.0.1:*) ;;
  *)
    echo "the local service did not start:" >&2
    cat "$service_log" >&2
    exit 1
    ;;
esac

echo "Local service: $base_url (its requests: $service_log)"
echo "Sign in with the e-mail address $email and the password $password"
cd "$demo_dir"
# The service is on 127.0.0.1: no proxy of the machine's may sit in between.
env -u HTTP_PROXY -u HTTPS_PROXY -u ALL_PROXY -u http_proxy -u https_proxy -u all_proxy \
  ORVAN_API="$base_url" "$console"

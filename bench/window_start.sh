#!/usr/bin/env bash
# Start-up cost of the window under a virtual display: time from process
# start to the first patch applied in the web view, and the memory (PSS) of
# the process with WebKit's helper processes once the first page shows.
#
#   bench/window_start.sh [program] [runs]
#
# The program must be built with the window host; it is started with
# ORVAN_TRACE_STARTUP=1, which makes the host print the moment the first
# patch batch ran in the page. Figures: median over the runs, and the first
# (cold) run on its own. PSS splits shared pages among the processes that
# map them, so other WebKit programs running at the same time make it look
# smaller: measure on a quiet machine.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/webview/tests/webview/orvan-window-demo}
runs=${2:-9}
settle=${SETTLE_SECONDS:-1}

if [[ ! -x $program ]]; then
    echo "no program at $program (build it first)" >&2
    exit 1
fi

work=$(mktemp -d)
xvfb_pid=
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of our own; Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
# The web view's per-user folders go to this run's own place (made by the
# first start, reused by the others), so nothing is left behind.
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache

# The process and everything it started (WebKitWebProcess, WebKitNetworkProcess).
descendants() {
    local pid=$1 child
    echo "$pid"
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do descendants "$child"; done
}

pss_kb() {
    local total=0 pid kb
    for pid in $(descendants "$1"); do
        kb=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
        total=$((total + ${kb:-0}))
    done
    echo "$total"
}

median() { sort -n | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else printf "%.1f\n", (v[NR/2]+v[NR/2+1])/2}'; }

: >"$work/times"
: >"$work/pss"
for run in $(seq "$runs"); do
    log=$work/run$run.log
    start=$EPOCHREALTIME
    ORVAN_TRACE_STARTUP=1 "$program" >/dev/null 2>"$log" &
    pid=$!
    line=
    for _ in $(seq 2000); do
        line=$(grep -m1 'first patch applied' "$log" || true)
        [[ -n $line ]] && break
        sleep 0.01
    done
    if [[ -z $line ]]; then
        echo "run $run: no first patch within 20 s" >&2
        cat "$log" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    clock=$(sed -E 's/.*\(clock ([0-9.]+)\).*/\1/' <<<"$line")
    ms=$(awk -v a="$start" -v b="$clock" 'BEGIN {printf "%.1f", (b - a) * 1000}')
    sleep "$settle"
    kb=$(pss_kb "$pid")
    tree=$(descendants "$pid")
    processes=$(wc -w <<<"$tree")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    # The helpers leave once the window process is gone; the next run must
    # not share pages with them (PSS would look smaller).
    for _ in $(seq 100); do
        alive=
        for p in $tree; do [[ -d /proc/$p ]] && alive+=" $p"; done
        [[ -z $alive ]] && break
        sleep 0.1
    done
    [[ -n $alive ]] && kill -9 $alive 2>/dev/null || true
    pid=
    echo "$ms" >>"$work/times"
    echo "$kb" >>"$work/pss"
    printf 'run %d: first patch %s ms, PSS %.1f MB over %d processes\n' "$run" "$ms" "$(awk -v k="$kb" 'BEGIN {print k/1024}')" "$processes"
done

printf 'first run: %s ms\n' "$(head -n1 "$work/times")"
printf 'median of %d runs: first patch %s ms (target < 350), PSS %s MB (target < 200)\n' "$runs" \
    "$(median <"$work/times")" "$(median <"$work/pss" | awk '{printf "%.1f", $1/1024}')"

#!/usr/bin/env bash
# zendra-cli commands over a WAN link to PostgreSQL: a catalogue of 10,000 PLUs
# in 20 groups and 20 devices, each command run against the loopback server and
# against one behind a link of WAN_DELAY_MS (default 20) milliseconds a round
# trip (scripts/pg-latency-server, needs root). For each command it prints one
# table row: the round trips the program counted itself (ZENDRA_SQL_TRACE=1;
# the latency relay's own count in brackets where it has one), the median wall
# time at the delay and at loopback, and their ratio.
#
# Usage: bench/wan.sh [RUNS]   (build directory $ZENDRA_BUILD_DIR or build-release;
#        loopback server $ZENDRA_BENCH_PG_URL, else scripts/pg-test-server)
# Traffic stays on 127.0.0.1 and the private namespace of the latency server.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs="${1:-5}"
build="${ZENDRA_BUILD_DIR:-build-release}"
work="${BENCH_WORK:-/tmp/zendra-bench-wan}"
delay="${WAN_DELAY_MS:-20}"
port="${WAN_LATENCY_PORT:-54359}"
case "$build" in
/*) cli="$build/zendra-cli" ;;
*) cli="$root/$build/zendra-cli" ;;
esac
rm -rf "$work"
mkdir -p "$work/run"
chmod 700 "$work/run"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8
log="$work/log"

loopback_server="${ZENDRA_BENCH_PG_URL:-$(scripts/pg-test-server start)}"
latency_server=$(ZENDRA_PG_LATENCY_PORT="$port" scripts/pg-latency-server start --delay "$delay" \
    2>>"$log") || { echo "| WAN figures | skipped: no latency server (see $log) | | | |"; exit 0; }
trap 'ZENDRA_PG_LATENCY_PORT="$port" scripts/pg-latency-server stop' EXIT
relay_log="/tmp/zendra-pglat-$port/relay.log"

fresh() { # fresh SERVER-URL: the URL of an emptied bench database on that server
    psql "$1" -qc "drop database if exists zendra_bench_wan" \
        -c "create database zendra_bench_wan" >/dev/null 2>&1
    echo "${1%/*}/zendra_bench_wan"
}
fill() { # fill DATABASE-URL: catalogue of 10,000 PLUs in 20 groups, 20 devices
    "$cli" --database "$1" db check >>"$log"
    local department groups=() i
    department=$("$cli" --database "$1" dept add Bench)
    for i in $(seq 20); do
        groups+=("$("$cli" --database "$1" group add "$department" "Group $i")")
    done
    psql "$1" -qc "INSERT INTO TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, GOODSTYPE, BAR_TYPE, COMMODITY1)
        SELECT i, (ARRAY[$(IFS=,; echo "${groups[*]}")])[1 + i % 20], 1 + i % 500,
               lpad((230000 + i)::text, 7, '0'), i % 2, 5, 'Product number ' || i
        FROM generate_series(1, 10000) AS i" >>"$log"
    for i in $(seq 101 120); do
        "$cli" --database "$1" device add --ip "127.0.9.$i" --type 0 --name "Scale $i" >/dev/null
    done
    echo "${groups[0]}"
}
loopback=$(fresh "$loopback_server")
wan=$(fresh "$latency_server")
group=$(fill "$loopback")
fill "$wan" >/dev/null

now() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
timed() { # timed URL ARGS...: median wall time of RUNS runs
    local url="$1" s e times=()
    shift
    for _ in $(seq "$runs"); do
        s=$(now); "$cli" --database "$url" "$@" >/dev/null 2>>"$log" || true; e=$(now)
        times+=("$(echo "$e - $s" | bc -l)")
    done
    printf '%s\n' "${times[@]}" | median
}
relay_count() { # the round trips of the relay's last connection, when it counted one
    sleep 0.2
    tail -n 1 "$relay_log" 2>/dev/null | sed -n 's/^connection [0-9]*: \([0-9]*\) round trips$/\1/p'
}

row() {
    local label="$1" counted relayed at_wan at_loop
    shift
    counted=$(ZENDRA_SQL_TRACE=1 "$cli" --database "$wan" "$@" 2>&1 >/dev/null |
        sed -n 's/^sql trace: total: \([0-9]*\) statements, \([0-9]*\) round trips.*/\2/p')
    relayed=$(relay_count)
    at_wan=$(timed "$wan" "$@")
    at_loop=$(timed "$loopback" "$@")
    printf '| %s: %s round trips%s | %.3f s | %.3f s | %.2f | %s |\n' "$label" "$counted" \
        "${relayed:+ ($relayed at the relay)}" "$at_wan" "$at_loop" \
        "$(echo "$at_wan / $at_loop" | bc -l)" "≤ 15 round trips, < 0.5 s"
}

row "zendra-cli plu show (start-up and one PLU)" plu show 100
row "zendra-cli db check" db check
row "zendra-cli device list (20 devices)" device list
row "zendra-cli plu list --group (500 PLUs)" plu list --group "$group"
row "zendra-cli plu set (one price)" plu set 100 PRICE=1.25
# The engine's jobs (uploads, report, import) on the same two servers.
WAN_LOOPBACK_URL="$loopback_server" WAN_LATENCY_URL="$latency_server" BENCH_WORK="$work/jobs" \
    ZENDRA_BUILD_DIR="$build" bench/wan_jobs.sh "$runs"
# PLU 100 is in the first group.
bench/wan_windows.sh "$wan" "$loopback" "$group" 100 "$runs"
psql "$loopback_server" -qc "drop database if exists zendra_bench_wan" >/dev/null 2>&1 || true

#!/usr/bin/env bash
# The HTTP API against the exchange directory and under load, on one running
# `zendra-cli serve --http`:
#   1. 10,000 price changes as one POST /api/v1/prices against the same 10,000
#      changes as an exchange file imported by the engine (an import job started
#      over the API and followed until it ends); medians and their ratio.
#   2. PUT /api/v1/plus/{n} from 32 concurrent clients (wrk, 10 s): requests per
#      second and the 99th percentile latency.
# Both on SQLite, and on PostgreSQL when ZENDRA_BENCH_PG_URL names a server
# (a scratch database is made there and dropped).
#
# With ZENDRA_BENCH_BEFORE naming the build directory of an earlier version,
# every figure is taken with that version's zendra-cli first ("before") and
# then with this one ("after"), in the same call.
#
# Usage: bench/http_prices.sh [RUNS]     (build: $ZENDRA_BUILD_DIR or build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build="${ZENDRA_BUILD_DIR:-build-release}"
cli="$root/$build/zendra-cli"
runs="${1:-3}"
rows=10000
work="${BENCH_WORK:-/tmp/zendra-http-bench}"
[ -x "$cli" ] || { echo "build zendra-cli in $build first" >&2; exit 2; }
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/setup)" >&2; exit 2; }

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }

bench_engine() {
    local engine="$1" url="${2:-}"
    rm -rf "$work"
    mkdir -p "$work/config/Kalvex" "$work/data" "$work/state" "$work/run"
    chmod 700 "$work/run"
    export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    export XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8
    [ -z "$url" ] || "$cli" settings set Communication/DatabaseURL "$url" >/dev/null
    for setting in ImportFormat=1 UploadAfterImport=false Upload=false AutoCreateGroup=true; do
        "$cli" settings set "Communication/${setting%%=*}" "${setting#*=}" >/dev/null
    done
    local exchange
    exchange=$("$cli" settings get Communication/INOUTDIR)
    mkdir -p "$exchange"
    # Format 1 lines: barcode, article (= PLU number), department, group, goods
    # type, price base, price, date, tare, name. $1 is the price's cents offset.
    products() {
        awk -v n="$rows" -v c="$1" 'BEGIN { for (i = 1; i <= n; i++)
            printf "A,23%010d,%d,1,1,0,0,%d.%02d,5,0,Product number %d\r\n",
                   i, i, 1 + i % 500, (i + c) % 100, i }'
    }
    products 0 > "$exchange/first.txt"
    "$cli" import >/dev/null
    token=$("$cli" --login svcx --password svcx token add --user svcx | tail -n 1)

    "$cli" serve --http 127.0.0.1:0 >"$work/serve.log" 2>&1 &
    server=$!
    # Once: a RETURN trap would otherwise stay and fire on every later function.
    trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true; trap - RETURN' RETURN
    local port=""
    for _ in $(seq 300); do
        port=$(sed -n 's/.*HTTP API on http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$work/serve.log")
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { cat "$work/serve.log" >&2; return 1; }
    local api="http://127.0.0.1:$port/api/v1"
    auth=(-H "Authorization: Bearer $token" -H "Content-Type: application/json" -H "Expect:")

    local http=() file=()
    for run in $(seq "$runs"); do
        awk -v n="$rows" -v c="$run" 'BEGIN { printf "["; for (i = 1; i <= n; i++)
            printf "%s{\"plu\": %d, \"price\": %d.%02d}", (i > 1 ? "," : ""), i,
                   1 + i % 500, (i + c) % 100; printf "]" }' > "$work/prices.json"
        local start status
        start=$(now)
        status=$(curl -s -o /dev/null -w '%{http_code}' "${auth[@]}" \
            --data-binary @"$work/prices.json" "$api/prices")
        [ "$status" = 200 ] || { echo "POST /prices answered $status" >&2; return 1; }
        http+=("$(echo "$(now) - $start" | bc)")

        products $((run + 50)) > "$exchange/run$run.txt"
        start=$(now)
        local id state=queued
        id=$(curl -s "${auth[@]}" -d '{"kind": "import"}' "$api/jobs" | sed 's/.*"id":\([0-9]*\).*/\1/')
        while [ "$state" = queued ] || [ "$state" = running ]; do
            sleep 0.02
            state=$(curl -s "${auth[@]}" "$api/jobs/$id" | sed 's/.*"state":"\([a-z]*\)".*/\1/')
        done
        [ "$state" = done ] || { echo "the import job ended $state" >&2; return 1; }
        file+=("$(echo "$(now) - $start" | bc)")
    done
    local hm fm
    hm=$(printf '%s\n' "${http[@]}" | median)
    fm=$(printf '%s\n' "${file[@]}" | median)
    printf '%s: %d prices  POST /prices %.3f s  exchange-file import %.3f s  ratio %.2f\n' \
        "$engine" "$rows" "$hm" "$fm" "$(echo "$hm / $fm" | bc -l)"

    cat > "$work/put.lua" <<LUA
counter = 0
request = function()
    counter = counter + 1
    local plu = 1 + counter % $rows
    return wrk.format("PUT", "/api/v1/plus/" .. plu,
        {["Authorization"] = "Bearer $token", ["Content-Type"] = "application/json"},
        string.format('{"PRICE": %d.%02d}', 1 + counter % 900, counter % 100))
end
LUA
    wrk -t 2 -c 32 -d 10s --latency -s "$work/put.lua" "http://127.0.0.1:$port" > "$work/wrk.txt"
    local rps p99
    rps=$(awk '/Requests\/sec/ { print $2 }' "$work/wrk.txt")
    p99=$(awk '$1 == "99%" { print $2 }' "$work/wrk.txt")
    printf '%s: PUT /plus/{n}, 32 clients: %s requests/s, p99 %s\n' "$engine" "$rps" "$p99"
    grep -q 'Non-2xx' "$work/wrk.txt" && { grep 'Non-2xx' "$work/wrk.txt" >&2; return 1; }
    return 0
}

# Each version on each engine; on PostgreSQL a fresh scratch database each time.
after="$cli"
versions=(after)
if [ -n "${ZENDRA_BENCH_BEFORE:-}" ]; then
    before="$ZENDRA_BENCH_BEFORE/zendra-cli"
    [ -x "$before" ] || { echo "no zendra-cli in $ZENDRA_BENCH_BEFORE" >&2; exit 2; }
    versions=(before after)
fi
for version in "${versions[@]}"; do
    if [ "$version" = before ]; then cli="$before"; else cli="$after"; fi
    echo "== $version ($cli)"
    bench_engine sqlite
    if [ -n "${ZENDRA_BENCH_PG_URL:-}" ]; then
        name="zendra_http_bench_$$_$version"
        psql -q "$ZENDRA_BENCH_PG_URL" -c "create database $name"
        trap 'psql -q "$ZENDRA_BENCH_PG_URL" -c "drop database if exists $name"' EXIT
        bench_engine postgresql "${ZENDRA_BENCH_PG_URL%/*}/$name"
        psql -q "$ZENDRA_BENCH_PG_URL" -c "drop database if exists $name"
    fi
done

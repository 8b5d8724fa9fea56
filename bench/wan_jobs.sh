#!/usr/bin/env bash
# The engine's jobs over a WAN link to PostgreSQL: a catalogue of 10,000 PLUs in
# 20 groups, 20 simulated scales (every group bound to every scale,
# ParallelDevices 8) and a month of sales (100,000 rows). Each job runs against
# the loopback server and against one behind a link of WAN_DELAY_MS (default 20)
# milliseconds a round trip, sides in turn (A B A B); one table row per job with
# the round trips the program counted (ZENDRA_SQL_TRACE=1, every connection of
# the process), the median wall time at the delay and at loopback, their ratio,
# and the share of the wall time at the delay that the link added.
#
# Jobs: a full upload (`upload --full`, every record sent and acknowledged
# afresh), a changed-only upload after 10 price changes, the transactional
# report of the month to CSV, and an import of 10,000 changed product lines.
#
# Usage: bench/wan_jobs.sh [RUNS]   (build directory $ZENDRA_BUILD_DIR or build-release;
#        $WAN_JOBS: the jobs to run of "full changed report import", default all)
# Servers: $WAN_LOOPBACK_URL and $WAN_LATENCY_URL when the caller has them
# (bench/wan.sh), else the loopback test server of scripts/pg-test-server and a
# latency server of its own (scripts/pg-latency-server, needs root).
# Traffic stays on 127.0.0.1, 127.0.9.101-120 and the latency server's namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs="${1:-5}"
build="${ZENDRA_BUILD_DIR:-build-release}"
work="${BENCH_WORK:-/tmp/zendra-bench-wanjobs}"
delay="${WAN_DELAY_MS:-20}"
port="${WAN_JOBS_LATENCY_PORT:-54369}"
case "$build" in
/*) bin="$build" ;;
*) bin="$root/$build" ;;
esac
cli="$bin/zendra-cli"
devsim="$bin/zendra-devsim"
rm -rf "$work"
mkdir -p "$work/run" "$work/exchange"
chmod 700 "$work/run"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
log="$work/log"
database=zendra_bench_wanjobs
scales=20
first=101
plus=10000

loopback_server="${WAN_LOOPBACK_URL:-${ZENDRA_BENCH_PG_URL:-$(scripts/pg-test-server start)}}"
latency_server="${WAN_LATENCY_URL:-}"
cleanup() {
    [ -z "${fleet_pid:-}" ] || { kill "$fleet_pid" 2>/dev/null; wait "$fleet_pid" 2>/dev/null || true; }
    psql "$loopback_server" -qc "drop database if exists $database" >/dev/null 2>&1 || true
    [ -z "${own_latency:-}" ] || ZENDRA_PG_LATENCY_PORT="$port" scripts/pg-latency-server stop
}
trap cleanup EXIT
if [ -z "$latency_server" ]; then
    latency_server=$(ZENDRA_PG_LATENCY_PORT="$port" scripts/pg-latency-server start \
        --delay "$delay" 2>>"$log") ||
        { echo "| WAN jobs | skipped: no latency server (see $log) | | | |"; exit 0; }
    own_latency=1
fi

# Settings (one file for both databases): PLUs only, no mail, no upload after an
# import, eight scales at once, changed-only lists, format 1 exchange files.
for setting in "UPLDFiles/"{SHP,SMG,DEP,MGR,ING,PRN,SCROLLMSG,LOG,KBRD,OPR,PICT,PSCROLL,SYNC}=false \
    SMTPClient/EnableSUCCMESS=false SMTPClient/EnableSMTPMessage=false \
    Communication/ParallelDevices=8 Communication/ChangedOnly=true \
    Communication/ImportFormat=1 Communication/UploadAfterImport=false \
    Communication/Upload=false "Communication/INOUTDIR=$work/exchange"; do
    "$cli" settings set "${setting%%=*}" "${setting#*=}" >/dev/null
done

fresh() { # fresh SERVER-URL: the URL of an emptied bench database on that server
    psql "$1" -qc "drop database if exists $database" -c "create database $database" >/dev/null 2>&1
    echo "${1%/*}/$database"
}
# Format 1 lines (barcode, article = PLU number, department, group, goods type,
# price base, price, date, tare, name) of every PLU; $1 the cents offset.
products() {
    awk -v n="$plus" -v c="$1" -v groups="$groups" -v department="$department" 'BEGIN {
        split(groups, g, ",")
        for (i = 1; i <= n; i++)
            printf "A,23%05d,%d,%d,%d,0,0,%d.%02d,5,0,Product number %d\r\n",
                   i, i, department, g[1 + i % 20], i % 2, 1 + i % 500, (i + c) % 100, i }'
}
fill() { # fill DATABASE-URL: catalogue, scales with their bindings, a month of sales
    "$cli" --database "$1" db check >>"$log"
    local i numbers=()
    department=$("$cli" --database "$1" dept add Bench)
    local list=()
    for i in $(seq 20); do
        list+=("$("$cli" --database "$1" group add "$department" "Group $i")")
    done
    groups=$(IFS=,; echo "${list[*]}")
    products 0 >"$work/exchange/first.txt"
    "$cli" --database "$1" import >>"$log" 2>&1
    for i in $(seq "$first" $((first + scales - 1))); do
        "$cli" --database "$1" device add --ip "127.0.9.$i" --type 0 --name "Scale $i" >/dev/null
        numbers+=("$i")
    done
    "$cli" --database "$1" device activate "${numbers[@]}" >/dev/null
    psql "$1" -q >>"$log" <<SQL
INSERT INTO WAAGLOAD (ObjNUM, WAGNum, ObjTAG)
    SELECT g, d, 10 FROM unnest(ARRAY[$groups]) AS g, generate_series($first, $((first + scales - 1))) AS d;
INSERT INTO ClerkLog (ScaleID, ClerkID, LogINDateTime, LogOUTDateTime, LastClerk)
    SELECT d, 1 + day % 5, date_trunc('day', now()) - (day || ' days')::interval,
           date_trunc('day', now()) - ((day - 1) || ' days')::interval - interval '1 second', false
    FROM generate_series($first, $((first + scales - 1))) AS d, generate_series(0, 30) AS day;
INSERT INTO PLUTotal (ScaleID, TRANS_PLU, TRANS_WT, TRANS_QTY, TRANS_TP, LogDateTime)
    SELECT $first + i % $scales, 1 + (i / $scales) % $plus, 0.125 + (i % 1000) / 1000.0, 1 + i % 3,
           1.5 + (i % 700) / 10.0, now() - (i * interval '26 seconds')
    FROM generate_series(0, 99999) AS i;
SQL
}
loopback=$(fresh "$loopback_server")
wan=$(fresh "$latency_server")
fill "$loopback"
fill "$wan"
[ "$(psql "$wan" -tAc "select count(*) from TPLU")" -eq "$plus" ] ||
    { echo "the catalogue was not filled (see $log)" >&2; exit 1; }

"$devsim" fleet --count "$scales" --first-ip "127.0.9.$first" --num "$first" \
    >"$work/fleet.out" 2>&1 &
fleet_pid=$!
for _ in $(seq 100); do
    [ "$(grep -c listening "$work/fleet.out" 2>/dev/null)" -eq "$scales" ] && break
    sleep 0.1
done
[ "$(grep -c listening "$work/fleet.out")" -eq "$scales" ] ||
    { echo "zendra-devsim fleet did not start" >&2; exit 1; }

now() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# Before each run of a job: its setup as a shell command on the database URL $url.
setups=(
    [0]=":"
    [1]="psql \"\$url\" -qc 'UPDATE TPLU SET UNITPRICE = UNITPRICE + 1 WHERE PLUNUMBER % 1000 = 7'"
    [2]=":"
    [3]="products \$((\$turn % 2 + 1)) >'$work/exchange/changed.txt'"
)
turn=0
once() { # once URL SETUP ARGS...: wall seconds of one run after its setup
    local url="$1" setup="$2" s e
    shift 2
    turn=$((turn + 1))
    eval "$setup" >>"$log" 2>&1
    s=$(now)
    "$cli" --database "$url" "$@" >>"$log" 2>&1 || echo "failed: $*" >>"$log"
    e=$(now)
    echo "$e - $s" | bc -l
}
counted() { # counted URL SETUP ARGS...: the round trips of one run
    local url="$1" setup="$2"
    shift 2
    turn=$((turn + 1))
    eval "$setup" >>"$log" 2>&1
    ZENDRA_SQL_TRACE=1 "$cli" --database "$url" "$@" 2>&1 >/dev/null |
        sed -n 's/^sql trace: total: \([0-9]*\) statements, \([0-9]*\) round trips.*/\2/p'
}
job() { # job LABEL TARGET SETUP-INDEX ARGS...
    local label="$1" target="$2" setup="${setups[$3]}" a b ws=() ls=() ratios=() shares=()
    shift 3
    local trips
    trips=$(counted "$wan" "$setup" "$@")
    counted "$loopback" "$setup" "$@" >/dev/null
    for _ in $(seq "$runs"); do
        a=$(once "$wan" "$setup" "$@")
        b=$(once "$loopback" "$setup" "$@")
        ws+=("$a") ls+=("$b")
        ratios+=("$(echo "$a / $b" | bc -l)")
        shares+=("$(echo "($a - $b) / $a * 100" | bc -l)")
    done
    printf '| %s: %s round trips | %.3f s | %.3f s | %.2f (link %.0f%% of the wall time) | %s |\n' \
        "$label" "$trips" "$(printf '%s\n' "${ws[@]}" | median)" \
        "$(printf '%s\n' "${ls[@]}" | median)" "$(printf '%s\n' "${ratios[@]}" | median)" \
        "$(printf '%s\n' "${shares[@]}" | median)" "$target"
}

month_from=$(date -d '30 days ago' +%F)
today=$(date +%F)
wants() { [[ " ${WAN_JOBS:-full changed report import} " == *" $1 "* ]]; }
! wants full ||
    job "Upload of $plus PLUs to $scales scales, ParallelDevices 8 (upload --full)" "≤ 1.2" 0 \
        upload --full
! wants changed || job "Changed-only upload after 10 price changes" "link < 10%" 1 upload
! wants report || job "Transactional report of a month (100,000 sales) to CSV" "reported" 2 \
    report-print trans --grouping devices --from "$month_from" --to "$today" --csv "$work/trans.csv"
! wants import || job "Import of $plus changed product lines" "reported" 3 import

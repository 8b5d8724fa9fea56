#!/usr/bin/env bash
# Upload of 10,000 PLUs (70,000 frames) to one simulated labeller beside
# bench_labeller_rawsend, which sends the same frames (taken from the simulator's
# dump of a real upload) with one acknowledgement each and nothing else. The two
# sides run in turn (A B A B ...); the ratio is the median of the pairwise ratios.
#
# Usage: bench/labeller_upload.sh [RUNS]   (build directory $ZENDRA_BUILD_DIR or
#        build-release). Prints one table row. All traffic stays on 127.0.0.62.
#        BENCH_CHRT=1 runs the simulator and both sides at real-time priority
#        (chrt -f 50, root only), so that other work on a loaded machine does not
#        decide which side waits longer for a processor after each answer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs="${1:-5}"
build="${ZENDRA_BUILD_DIR:-build-release}"
work="${BENCH_WORK:-/tmp/zendra-bench-labeller}"
ip=127.0.0.62
num=62
plus="${UPLOAD_PLUS:-10000}"

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZENDRA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target zendra-cli zendra-devsim bench_labeller_rawsend >/dev/null

rm -rf "$work"
mkdir -p "$work"
log="$work/log"
export XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_STATE_HOME="$work/home/state" XDG_RUNTIME_DIR="$work/home/run"
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cli="$root/$build/zendra-cli"
devsim="$root/$build/zendra-devsim"
rawsend="$root/$build/bench/bench_labeller_rawsend"

rt=()
[ -n "${BENCH_CHRT:-}" ] && rt=(chrt -f 50)
now() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

department=$("$cli" dept add Bench)
group=$("$cli" group add "$department" Goods)
"$cli" device add --ip "$ip" --type 4 --name Line >/dev/null
"$cli" device activate "$num" >/dev/null
# Only the PLU list: no other kinds, no mail.
for kind in SHP SMG DEP MGR ING PRN SCROLLMSG LOG KBRD OPR PICT PSCROLL SYNC; do
    "$cli" settings set "UPLDFiles/$kind" false
done
"$cli" settings set SMTPClient/EnableSUCCMESS false
"$cli" settings set SMTPClient/EnableSMTPMessage false
"$cli" bind 10 "$group" "$num" >/dev/null
database="$("$cli" settings get Communication/BASEDIR)/orvane.db"
# Seven records a PLU: the multi-barcode text adds "WAYA" to the six others.
sqlite3 "$database" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $plus)
    INSERT INTO TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, GOODSTYPE, BAR_TYPE, MRKR_BAR_TYPE,
                      UPLDMKR, SELLTIME, COMMODITY1)
    SELECT 100 + i, $group, 1 + i % 500, printf('28%05d', i % 100000), i % 4, 5, i % 11, 1, 30,
           'Product number ' || i FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $plus)
    INSERT INTO TPLU2 (PLUNUMBER, MULTI1TYPE, MULTI1DATA) SELECT 100 + i, 1, 'M' || i FROM n;"

start_labeller() { # start_labeller [--dump FILE]
    "${rt[@]}" "$devsim" labeller --ip "$ip" "$@" >"$work/devsim.out" 2>&1 &
    labeller_pid=$!
    for _ in $(seq 100); do
        grep -q listening "$work/devsim.out" 2>/dev/null && return
        sleep 0.1
    done
    echo "zendra-devsim did not start" >&2
    exit 1
}
stop_labeller() { kill "$labeller_pid" && wait "$labeller_pid" 2>/dev/null || true; }
upload() { sqlite3 "$database" "delete from plu2mark" && "${rt[@]}" "$cli" upload; }

# The frames an upload really sends, taken from the simulator's dump.
start_labeller --dump "$work/upload.jsonl"
upload >>"$log" 2>&1
stop_labeller
"$rawsend" --prepare "$work/upload.jsonl" "$work/frames.bin" >>"$log"
frames=$(grep -c '"frame"' "$work/upload.jsonl" || true)
[ "$frames" -eq $((plus * 7)) ] || { echo "upload sent $frames of $((plus * 7)) frames" >&2; exit 1; }

start_labeller
trap stop_labeller EXIT
ratios=() as=() bs=()
upload >>"$log" 2>&1; "${rt[@]}" "$rawsend" "$work/frames.bin" "$ip" >>"$log" 2>&1 # warm-up
for _ in $(seq "$runs"); do
    s=$(now); upload >>"$log" 2>&1; e=$(now); ta=$(echo "$e - $s" | bc -l)
    s=$(now); "${rt[@]}" "$rawsend" "$work/frames.bin" "$ip" >>"$log" 2>&1; e=$(now); tb=$(echo "$e - $s" | bc -l)
    as+=("$ta"); bs+=("$tb"); ratios+=("$(echo "$ta / $tb" | bc -l)")
done
up=$(printf '%s\n' "${as[@]}" | median)
raw=$(printf '%s\n' "${bs[@]}" | median)
ratio=$(printf '%s\n' "${ratios[@]}" | median)
printf '| Upload of %s PLUs (%s frames) to one simulated labeller vs bare exchange | %.3f s | %.3f s | %.2f | ≤ 1.2 |\n' \
    "$plus" "$frames" "$up" "$raw" "$ratio"

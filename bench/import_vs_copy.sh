#!/usr/bin/env bash
# Times the import of 100,000 CSV product lines into an empty PostgreSQL catalogue
# (bench_import_bench: reading, parsing and storing, as one process) side by side
# with psql's \copy of the same rows into an empty table. Each run gets a new
# database, made before the clock starts: for the import a copy of an empty
# catalogue (its tables and indexes), as an import finds it in a shop.
# SCHEMA_IN_CLOCK=1 lets the import process create the catalogue's tables itself
# inside the timed run, as earlier figures were taken. Prints the medians and
# their ratio.
#
# COPY_INTO=tables: the reference instead copies the rows the import stored into
# the catalogue's own tables (TPLU and TPLU2 with their indexes, schema made before
# the clock starts), which is what any loader of this catalogue has to write.
#
# Usage: bench/import_vs_copy.sh [RUNS]     (build: $ZENDRA_BUILD_DIR or build-release)
# Server: $ZENDRA_BENCH_PG_URL (a postgresql://... URL whose user may create
# databases), else the private test server of scripts/pg-test-server on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build="${ZENDRA_BUILD_DIR:-build-release}"
driver="$root/$build/bench/bench_import_bench"
rows="${ROWS:-100000}"
runs="${1:-5}"
work="${BENCH_WORK:-/tmp/zendra-copy-bench}/copy"
[ -x "$driver" ] || { echo "build bench_import_bench in $build first" >&2; exit 2; }

server="${ZENDRA_BENCH_PG_URL:-$(scripts/pg-test-server start)}"
base="${server%/*}"
cleanup() {
    psql "$server" -qc "drop database if exists zendra_bench_import" \
        -c "drop database if exists zendra_bench_copy" \
        -c "drop database if exists zendra_bench_schema" >/dev/null 2>&1 || true
}
trap cleanup EXIT

source bench/import_data.sh
import_environment
import_files

fresh() { # fresh NAME: an empty database of that name
    psql "$server" -qc "drop database if exists $1" -c "create database $1" >/dev/null 2>&1
}
now() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

import_once() {
    if [ "${SCHEMA_IN_CLOCK:-}" = 1 ] || [ "${1:-}" = first ]; then
        fresh zendra_bench_import
    else
        psql "$server" -qc "drop database if exists zendra_bench_import" \
            -c "create database zendra_bench_import template zendra_bench_schema" >/dev/null 2>&1
    fi
    rm -rf "$work/run"
    mkdir -p "$work/run"
    local s e
    s=$(now)
    "$driver" "$work/run" "$work/products.txt" "$base/zendra_bench_import" >>"$work/log" 2>&1
    e=$(now)
    echo "$e - $s" | bc -l
}
copy_into_tables_once() {
    psql "$server" -qc "drop database if exists zendra_bench_copy" \
        -c "create database zendra_bench_copy template zendra_bench_schema" >/dev/null 2>&1
    local s e
    s=$(now)
    psql "$base/zendra_bench_copy" -q -c "\\copy tplu from '$work/tplu.csv' csv" \
        -c "\\copy tplu2 from '$work/tplu2.csv' csv" >>"$work/log" 2>&1
    e=$(now)
    echo "$e - $s" | bc -l
}
copy_once() {
    if [ "${COPY_INTO:-}" = tables ]; then
        copy_into_tables_once
        return
    fi
    fresh zendra_bench_copy
    local s e
    s=$(now)
    psql "$base/zendra_bench_copy" -q \
        -c "create table products (barcode text, article integer, department integer,
                grp integer, goodstype integer, pricebase integer, price double precision,
                selldate integer, tare integer, name text)" \
        -c "\\copy products from '$work/products.csv' csv" >>"$work/log" 2>&1
    e=$(now)
    echo "$e - $s" | bc -l
}

import_once first >/dev/null # warm-up, also checks that the import works
count=$(psql "$base/zendra_bench_import" -tAc "select count(*) from tplu")
[ "$count" = "$rows" ] || { echo "import stored $count of $rows rows (see $work/log)" >&2; exit 1; }
# The stored rows, and an empty catalogue of the same schema as the template.
psql "$base/zendra_bench_import" -q -c "\\copy tplu to '$work/tplu.csv' csv" \
    -c "\\copy tplu2 to '$work/tplu2.csv' csv" >>"$work/log" 2>&1
psql "$server" -qc "drop database if exists zendra_bench_schema" \
    -c "create database zendra_bench_schema template zendra_bench_import" >/dev/null 2>&1
psql "$base/zendra_bench_schema" -qc "truncate tplu, tplu2" >>"$work/log" 2>&1
copy_once >/dev/null
z=(); c=(); r=()
for _ in $(seq "$runs"); do
    a=$(import_once); b=$(copy_once)
    z+=("$a"); c+=("$b"); r+=("$(echo "$a / $b" | bc -l)")
done
printf 'rows %s  import %.3f s  COPY %.3f s  ratio %.2f\n' "$rows" \
    "$(printf '%s\n' "${z[@]}" | median)" "$(printf '%s\n' "${c[@]}" | median)" \
    "$(printf '%s\n' "${r[@]}" | median)"

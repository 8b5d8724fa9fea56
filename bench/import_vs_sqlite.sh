#!/usr/bin/env bash
# Times the import of 100,000 CSV product lines into an empty SQLite catalogue
# (the import driver bench_import_bench: schema creation, reading, parsing and
# storing, as one process) side by side with the sqlite3 shell's `.import` of the
# same rows into an empty table. Each run starts from an empty database; the
# median of the runs of each is printed with their ratio.
#
# Usage: bench/import_vs_sqlite.sh [RUNS]      (build: $ZENDRA_BUILD_DIR or build-release)
#        bench/import_vs_sqlite.sh zendra-once | sqlite-once   (one run, for external
#        timing tools, after a first full run has prepared $BENCH_WORK)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build="${ZENDRA_BUILD_DIR:-build-release}"
driver="$root/$build/bench/bench_import_bench"
rows="${ROWS:-100000}"
work="${BENCH_WORK:-/tmp/zendra-import-bench}"

source bench/import_data.sh

zendra_once() {
    import_environment
    rm -rf "$work/run"
    mkdir -p "$work/run"
    "$driver" "$work/run" "$work/products.txt"
}

sqlite_once() {
    rm -f "$work/plain.db"
    sqlite3 "$work/plain.db" \
        "CREATE TABLE products (barcode TEXT, article INTEGER, department INTEGER,
             grp INTEGER, goodstype INTEGER, pricebase INTEGER, price REAL, selldate INTEGER,
             tare INTEGER, name TEXT);" \
        ".mode csv" ".import $work/products.csv products"
}

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

case "${1:-}" in
zendra-once) zendra_once; exit ;;
sqlite-once) sqlite_once; exit ;;
esac

runs="${1:-5}"
[ -x "$driver" ] || { echo "build bench_import_bench in $build first" >&2; exit 2; }
import_files
zendra_once # warm-up, also checks that the import works
count=$(sqlite3 "$work/run/orvane.db" "SELECT COUNT(*) FROM TPLU")
[ "$count" = "$rows" ] || { echo "import stored $count of $rows rows" >&2; exit 1; }
sqlite_once
z=(); s=()
for _ in $(seq "$runs"); do
    z+=("$(seconds zendra_once)")
    s+=("$(seconds sqlite_once)")
done
zm=$(printf '%s\n' "${z[@]}" | median)
sm=$(printf '%s\n' "${s[@]}" | median)
printf 'rows %s  import %.3f s  sqlite3 .import %.3f s  ratio %.2f\n' \
    "$rows" "$zm" "$sm" "$(echo "$zm / $sm" | bc -l)"

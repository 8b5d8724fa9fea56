# Shared by the import benchmarks (sourced): a private home under $work and the
# 100,000-line exchange file with the same rows as plain CSV for the reference.

import_environment() {
    export XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
    export XDG_STATE_HOME="$work/home/state" XDG_RUNTIME_DIR="$work/home/run"
    export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
}

# Makes $work afresh with products.txt ($rows lines) and products.csv.
import_files() {
    rm -rf "$work"
    mkdir -p "$work/home/config" "$work/home/data" "$work/home/state" "$work/home/run"
    chmod 700 "$work/home/run"
    # Format 1 lines: barcode, article (= PLU number), department, group, goods
    # type, price base, price, date, tare, name.
    awk -v n="$rows" 'BEGIN { for (i = 1; i <= n; i++)
        printf "A,23%010d,%d,1,%d,0,0,%d.%02d,5,0,Product number %d\r\n",
               i, i, 1 + i % 9, 1 + i % 500, i % 100, i }' > "$work/products.txt"
    # The same rows without the line kind, for the reference tools.
    cut -c3- "$work/products.txt" | tr -d '\r' > "$work/products.csv"
}

#!/usr/bin/env bash
# The window actions over a WAN link: bench_wan_windows on the same filled
# catalogue behind the latency server and on the loopback server; one table
# row per action with the round trips it counted (at the delay) and the
# median wall times at the delay and at loopback.
#
# Usage: bench/wan_windows.sh WAN-URL LOOPBACK-URL GROUP PLU [RUNS]
#        (build directory $ZENDRA_BUILD_DIR or build-release; called by bench/wan.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
wan="$1" loopback="$2" group="$3" plu="$4" runs="${5:-3}"
build="${ZENDRA_BUILD_DIR:-build-release}"
case "$build" in
/*) program="$build/bench/bench_wan_windows" ;;
*) program="$PWD/$build/bench/bench_wan_windows" ;;
esac
cmake --build "${program%/bench/bench_wan_windows}" -j"$(nproc)" --target bench_wan_windows \
    >/dev/null 2>&1 || true
if [ ! -x "$program" ]; then
    echo "| window actions | skipped: no bench_wan_windows in $build | | | |"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" "$wan" "$group" "$plu" "$runs" >"$work/wan" 2>"$work/wan.err" || true
"$program" "$loopback" "$group" "$plu" "$runs" >"$work/loop" 2>"$work/loop.err" || true
# Rows of both runs side by side, by action.
join -t $'\t' <(sort -t $'\t' -k1,1 "$work/wan") <(sort -t $'\t' -k1,1 "$work/loop") |
    awk -F '\t' -v order="$work/wan" '
        BEGIN { n = 0; while ((getline line < order) > 0) { split(line, f, "\t"); rank[f[1]] = ++n } }
        { printf "%d\t%s\n", rank[$1], $0 }' | sort -n | cut -f 2- |
    while IFS=$'\t' read -r action trips wan_ms trips_loop loop_ms; do
        target="≤ 5 round trips, < 0.15 s more"
        [[ "$action" == start-up* ]] && target="≤ 15 round trips, < 0.5 s more"
        printf '| window: %s: %s round trips | %.3f s | %.3f s | %.2f | %s |\n' "$action" "$trips" \
            "$(echo "$wan_ms / 1000" | bc -l)" "$(echo "$loop_ms / 1000" | bc -l)" \
            "$(echo "$wan_ms / ($loop_ms + 0.001)" | bc -l)" "$target"
    done

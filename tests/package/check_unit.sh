#!/usr/bin/env bash
# The user unit of the headless server passes `systemd-analyze verify` without a
# word, and its sandbox keeps the exposure that `systemd-analyze security` gives
# it at or below the figure in dist/README.service.md. Skipped (77) without
# systemd-analyze.
# Usage: check_unit.sh UNIT_TEMPLATE ZENDRA_CLI
set -euo pipefail
template="$1"
cli="$2"
threshold=20 # exposure 2.0, as recorded in dist/README.service.md
command -v systemd-analyze >/dev/null || { echo "SKIP: no systemd-analyze" >&2; exit 77; }

work="$(mktemp -d "${ZENDRA_TEST_TMP:-${TMPDIR:-/tmp}}/unit-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -m 0700 "$work/run" "$work/home"
# The unit as installed, naming the built program.
sed "s|@CMAKE_INSTALL_FULL_BINDIR@|$(dirname "$cli")|" "$template" >"$work/zendra.service"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"

failed=0
said="$(systemd-analyze verify --user --man=no "$work/zendra.service" 2>&1)" || failed=1
if [ "$failed" -ne 0 ] || [ -n "$said" ]; then
    echo "FAIL: systemd-analyze verify: $said" >&2
    failed=1
fi
report="$(systemd-analyze security --user --offline=yes --threshold="$threshold" --no-pager \
    "$work/zendra.service" 2>&1)" || {
    echo "FAIL: exposure above the recorded figure ($threshold tenths):" >&2
    echo "$report" | tail -n 3 >&2
    failed=1
}
echo "$report" | tail -n 1
exit $failed

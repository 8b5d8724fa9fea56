#!/usr/bin/env bash
# The bash completion of zendra-cli offers every command and option that
# `zendra-cli --help` lists, the sub-commands of a command after it, and file
# names (never commands) after an option that takes a file.
# Usage: check_completion.sh COMPLETION_FILE ZENDRA_CLI
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _zendra_cli
    echo "${COMPREPLY[*]}"
}
failed=0
offered=" $(complete_line zendra-cli "") "
listed="$("$2" --help | sed -n '/^Commands:/,$p' | awk 'NR > 1 { print $1 }')"
[ -n "$listed" ] || { echo "FAIL: no commands in --help" >&2; exit 1; }
for command in $listed; do
    [[ "$offered" == *" $command "* ]] || { echo "FAIL: command '$command' not offered" >&2; failed=1; }
done
options_offered=" $(complete_line zendra-cli -) "
options="$("$2" --help | sed -n '/^Options:/,/^$/p' | awk '$1 ~ /^--/ { print $1 }')"
[ -n "$options" ] || { echo "FAIL: no options in --help" >&2; exit 1; }
for option in $options; do
    [[ "$options_offered" == *" $option "* ]] || { echo "FAIL: option '$option' not offered" >&2; failed=1; }
done
files="$(mktemp -d "${ZENDRA_TEST_TMP:-${TMPDIR:-/tmp}}/completion-XXXXXX")"
trap 'rm -rf "$files"' EXIT
touch "$files/secret"
got="$(complete_line zendra-cli --login admin --password-file "$files/sec")"
[ "$got" = "$files/secret" ] || { echo "FAIL: --password-file offers '$got', not the file" >&2; failed=1; }
while IFS='|' read -r line expected; do
    read -ra words <<<"$line"
    got="$(complete_line "${words[@]}" "")"
    [[ " $got " == *" $expected "* ]] || { echo "FAIL: '$line' offers '$got', not '$expected'" >&2; failed=1; }
done <<'CASES'
zendra-cli plu|show
zendra-cli --database URL device|activate
zendra-cli --login admin --password x branch|disable
zendra-cli signal|ZENDRAStartImport_Event
zendra-cli monitor --once|--json
zendra-cli lang|check
zendra-cli --login admin --password-file plu device|activate
zendra-cli --password-file secret|dept
zendra-cli token|revoke
CASES
exit $failed

#!/usr/bin/env bash
# The bash completion of zendra-cli offers every command that `zendra-cli --help`
# lists, and the sub-commands of a command after it.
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
zendra-cli token|revoke
CASES
exit $failed

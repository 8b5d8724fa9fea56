# Bash completion for zendra-cli: global options, commands and sub-commands.
_zendra_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur="${COMP_WORDS[COMP_CWORD]}"
        prev="${COMP_WORDS[COMP_CWORD-1]}"
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="lang settings db user dept group plu device bind unbind logo picture
        labelformat sales serve token signal upload report trans-report import clear-plu
        send-passwords branch monitor report-print"
    local options="--help --version --database --login --password --password-file"

    case "$prev" in
        --database|--login|--password) return ;;
        --password-file)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
    esac

    # The first word that is not a global option (or its value) is the command.
    local i command="" at=0
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            --database|--login|--password|--password-file) ((i++)) ;;
            -*) ;;
            *) command="${words[i]}"; at=$i; break ;;
        esac
    done

    if [ -z "$command" ]; then
        if [[ "$cur" == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return
    fi

    local sub=""
    case "$command" in
        lang) sub="get mode check" ;;
        settings) sub="get set dump" ;;
        db) sub="check backup maintain move" ;;
        user) sub="list add delete" ;;
        dept|group|logo|picture|labelformat) sub="add" ;;
        plu) sub="add set show list delete" ;;
        device) sub="add list delete activate unblock" ;;
        sales) sub="list" ;;
        branch) sub="add list enable disable" ;;
        monitor) sub="--once --json" ;;
        serve) sub="--http --http-plain" ;;
        token) sub="add list revoke" ;;
        report-print) sub="plu-list upload-log sales group-list trans" ;;
        clear-plu) sub="--device" ;;
        signal)
            sub="ZENDRAStartUpload_Event ZENDRAStartImport_Event ZENDRADownLoadReport_Event
                ZENDRADownLoadTransReport_Event ZENDRAClearPLU_Event ZENDRAUploadPSWD_Event
                ZENDRATerminate_Event ZENDRAStopJob_Event" ;;
    esac
    if ((cword == at + 1)) || [ "$command" = monitor ]; then
        mapfile -t COMPREPLY < <(compgen -W "$sub" -- "$cur")
        return
    fi
    # Arguments that name files or folders.
    case "$command ${words[at + 1]}" in
        "db move" | "logo add" | "picture add" | "labelformat add" | "branch add" | "lang check")
            mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    esac
}
complete -F _zendra_cli zendra-cli

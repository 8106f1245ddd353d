# bash completion for qlq. A command added to qlq is added here, to _qlq.zsh,
# qlq.fish and qlq.1 too (a test compares them with qlq --help).
_qlq()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="decrypt encrypt import new-bank ocr release-key release-sign search spell sql"
    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    case $prev in
        --bank|--db) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --mode) COMPREPLY=($(compgen -W "0 1 2" -- "$cur")); return ;;
        --encoding) COMPREPLY=($(compgen -W "gbk utf-8 utf-16" -- "$cur")); return ;;
        --key|--max) return ;;
    esac
    local options="--help --"
    case ${COMP_WORDS[1]} in
        search) options+=" --bank --mode --json --no-cache" ;;
        import) options+=" --bank --encoding" ;;
        ocr) options+=" --bank --json" ;;
        spell) options+=" --full --mark-missing --keep-all --max --hex" ;;
        sql) options+=" --bank --db" ;;
        encrypt|decrypt) options+=" --key" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ ${COMP_WORDS[1]} == release-key && $COMP_CWORD -eq 2 ]]; then
        COMPREPLY=($(compgen -W "new" -- "$cur"))
    elif [[ ${COMP_WORDS[1]} =~ ^(import|new-bank|ocr|release-key|release-sign)$ ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _qlq qlq

# bash completion for zorvaneseo-cli                       -*- shell-script -*-
#
# The commands, their options and the values an option takes follow
# zorvaneseo-cli --help; tests/completion_test.sh checks that every option of
# the help is here. Installed as /usr/share/bash-completion/completions/zorvaneseo-cli.

# Names of files (or, with -d, of folders) for the word being completed.
_zorvaneseo_cli_files() {
    if declare -F _filedir >/dev/null; then
        _filedir "$@"
        return
    fi
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    if [[ $1 == -d ]]; then
        COMPREPLY=($(compgen -d -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

_zorvaneseo_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
        prev=${words[cword - 1]}
    fi

    local command=${words[1]} action=
    [[ $command == library || $command == protect ]] && ((cword > 2)) && action=${words[2]}

    # After "--" every word is a file or a word to protect.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            [[ $command == protect && ($action == add || $action == remove) ]] || _zorvaneseo_cli_files
            return
        fi
    done

    # The value of the option before.
    case $prev in
        --db | --token-file)
            _zorvaneseo_cli_files
            return
            ;;
        --output-dir | -d)
            _zorvaneseo_cli_files -d
            return
            ;;
        --report | --output | -o)
            _zorvaneseo_cli_files
            COMPREPLY+=($(compgen -W '-' -- "$cur"))
            return
            ;;
        --view)
            COMPREPLY=($(compgen -W 'text html' -- "$cur"))
            return
            ;;
        --separator | --format)
            COMPREPLY=($(compgen -W 'arrow tab comma equals space' -- "$cur"))
            return
            ;;
        --encoding)
            local encodings='utf-8 gbk gb18030 big5 utf-16le utf-16be'
            [[ $command == rewrite ]] && encodings='auto utf-8 gbk big5'
            [[ $command/$action == library/export ]] && encodings='utf-8 gbk gb18030'
            COMPREPLY=($(compgen -W "$encodings" -- "$cur"))
            return
            ;;
        --seed | --max-input-mb | --jobs | -j | --listen)
            return
            ;;
    esac

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'rewrite library protect serve -h --help --version' -- "$cur"))
        return
    fi

    local options= files=
    case $command in
        rewrite)
            options='--strip-html --no-strip-html --per-clause --whole-text --keywords
                --no-keywords --word-aware --no-word-aware --view --seed --encoding -o --output
                -d --output-dir -r --recursive --max-input-mb -j --jobs --skip-existing --report
                --report-spans --jsonl'
            files=yes
            ;;
        serve)
            options='--listen --token-file --strip-html --no-strip-html --per-clause --whole-text
                --keywords --no-keywords --word-aware --no-word-aware --view --seed --max-input-mb'
            ;;
        library)
            if ((cword == 2)); then
                COMPREPLY=($(compgen -W 'import export migrate stats' -- "$cur"))
                return
            fi
            case $action in
                import)
                    options='--separator --encoding --replace-existing --dry-run --skip-bad-lines'
                    files=yes
                    ;;
                export)
                    options='--format --encoding --crlf --skip-unwritable'
                    files=yes
                    ;;
                migrate)
                    options='--replace'
                    files=yes
                    ;;
            esac
            ;;
        protect)
            if ((cword == 2)); then
                COMPREPLY=($(compgen -W 'list add remove import' -- "$cur"))
                return
            fi
            [[ $action == import ]] && options='--encoding' files=yes
            ;;
        *)
            return
            ;;
    esac

    # The options every command takes.
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --db -q --quiet -h --help --" -- "$cur"))
    elif [[ $files ]]; then
        _zorvaneseo_cli_files
    fi
}

complete -F _zorvaneseo_cli zorvaneseo-cli

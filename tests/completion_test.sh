#!/usr/bin/env bash
# The shell completions of zorvaneseo-cli against the program itself: every
# command and option its --help names is completed, by bash as a user's
# shell has it (with bash-completion's helpers and without), and zsh loads
# its completion function by name.
#   completion_test.sh CLI BASH_COMPLETION ZSH_COMPLETION
set -euo pipefail
cli=$(realpath "$1") bash_file=$(realpath "$2") zsh_file=$(realpath "$3")

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

help=$("$cli" --help)
options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
[ "$(wc -l <<<"$options")" -gt 20 ] || fail "--help names only these options: $options"
# The short forms too, as the help gives them: "-j, --jobs N".
short=$(grep -oE -- '(^| )-[a-z],' <<<"$help" | tr -d ' ,' | sort -u)
[ -n "$short" ] || fail "--help names no short option"
for option in $options $short; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$bash_file" || fail "bash does not complete $option"
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$zsh_file" || fail "zsh does not complete $option"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out folder" "$work/other"
: >"$work/article.txt"
: >"$work/out.txt"

# What bash offers for the command line given, up to its end, one per line.
complete_line() {
    local helpers=$1 line=$2
    (
        set +euo pipefail  # as in an interactive shell
        cd "$work"
        if [ "$helpers" = with ]; then
            # shellcheck disable=SC1091
            source /usr/share/bash-completion/bash_completion
        fi
        # shellcheck disable=SC1090
        source "$bash_file"
        read -ra COMP_WORDS <<<"$line"
        [[ $line == *' ' ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line
        COMP_POINT=${#line}
        COMPREPLY=()
        _zorvaneseo_cli zorvaneseo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf '%s\n' "${COMPREPLY[@]}" | sort
    )
}

expect() {
    local line=$1 expected=$2
    for helpers in with without; do
        [ "$helpers" = with ] && [ ! -f /usr/share/bash-completion/bash_completion ] && continue
        local got
        got=$(complete_line "$helpers" "$line" | paste -sd ' ')
        [ "$got" = "$expected" ] || fail "bash ($helpers bash-completion) on '$line' offers '$got', not '$expected'"
    done
}

expect 'zorvaneseo-cli ' '--help --version -h library protect rewrite serve'
expect 'zorvaneseo-cli re' 'rewrite'
expect 'zorvaneseo-cli library ' 'export import migrate stats'
expect 'zorvaneseo-cli protect ' 'add import list remove'
expect 'zorvaneseo-cli rewrite --view ' 'html text'
expect 'zorvaneseo-cli rewrite --encoding ' 'auto big5 gbk utf-8'
expect 'zorvaneseo-cli library export --encoding ' 'gb18030 gbk utf-8'
expect 'zorvaneseo-cli library import --encoding ' 'big5 gb18030 gbk utf-16be utf-16le utf-8'
expect 'zorvaneseo-cli protect import --encoding ' 'big5 gb18030 gbk utf-16be utf-16le utf-8'
expect 'zorvaneseo-cli library import --separator ' 'arrow comma equals space tab'
expect 'zorvaneseo-cli library export --format t' 'tab'
expect 'zorvaneseo-cli rewrite --w' '--whole-text --word-aware'
expect 'zorvaneseo-cli rewrite --no-' '--no-keywords --no-strip-html --no-word-aware'
expect 'zorvaneseo-cli library import --s' '--separator --skip-bad-lines'
expect 'zorvaneseo-cli library export --' '-- --crlf --db --encoding --format --help --quiet --skip-unwritable'
expect 'zorvaneseo-cli library migrate --' '-- --db --help --quiet --replace'
expect 'zorvaneseo-cli protect import --' '-- --db --encoding --help --quiet'
expect 'zorvaneseo-cli rewrite --out' '--output --output-dir'
expect 'zorvaneseo-cli rewrite -d o' 'other out folder'
expect 'zorvaneseo-cli rewrite -o o' 'other out folder out.txt'
expect 'zorvaneseo-cli rewrite -q -j ' ''
expect 'zorvaneseo-cli rewrite ar' 'article.txt'
expect 'zorvaneseo-cli serve --t' '--token-file'
expect 'zorvaneseo-cli serve --view ' 'html text'
expect 'zorvaneseo-cli serve ar' ''
expect 'zorvaneseo-cli rewrite --no-keywords o' 'other out folder out.txt'
expect 'zorvaneseo-cli rewrite --output-dir o' 'other out folder'
expect 'zorvaneseo-cli rewrite -- --view a' 'article.txt'
expect 'zorvaneseo-cli protect list --db ar' 'article.txt'
expect 'zorvaneseo-cli protect add ' ''
expect 'zorvaneseo-cli library stats ' ''

registered=$(bash --norc -c "source '$bash_file'; complete -p zorvaneseo-cli")
[ "$registered" = "complete -F _zorvaneseo_cli zorvaneseo-cli" ] || fail "bash registers: $registered"

if command -v zsh >/dev/null; then
    zsh -n "$zsh_file" || fail "zsh cannot read $zsh_file"
    mkdir "$work/zsh"
    cp "$zsh_file" "$work/zsh/_zorvaneseo-cli"
    loaded=$(HOME=$work zsh -fc "fpath=('$work/zsh' \$fpath); autoload -U compinit; compinit -u -D;
        print -r -- \$_comps[zorvaneseo-cli]")
    [ "$loaded" = "_zorvaneseo-cli" ] || fail "zsh completes zorvaneseo-cli with '$loaded'"
else
    echo "zsh is not installed: its completion was not read"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the completions cover $(wc -l <<<"$options") options"

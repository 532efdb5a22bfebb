#!/usr/bin/env bash
# The .deb as a user meets it: made by CPack from the build, checked by
# lintian, installed with apt on this machine, used by a user whose home is
# empty, and removed again, leaving that user's word library behind.
#   package_test.sh BUILD_DIR
# Needs root (apt); as another user, or when this machine already has the
# package installed (it is not this test's to remove), the test is skipped.
set -euo pipefail
build=$(realpath "$1")
skip=77

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing the package needs root"
    exit $skip
fi
# One run at a time on this machine: another build's run of this test would
# install and remove the same package meanwhile.
exec 9>/run/lock/zorvaneseo-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' zorvaneseo 2>/dev/null | grep -q "install ok installed"; then
    echo "skipped: zorvaneseo is installed on this machine already"
    exit $skip
fi

failures=0
passed=0
check() {
    local what=$1
    shift
    if "$@" >>"$work/checks.log" 2>&1; then
        passed=$((passed + 1))
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

work=$(mktemp -d)
chmod 755 "$work"
installed=
cleanup() {
    [ -n "$installed" ] && apt-get remove -y -qq -o DPkg::Lock::Timeout=300 zorvaneseo >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

# The package, from the build as it is.
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
version=$("$build/zorvaneseo-cli" --version | awk 'NR == 1 {print $2}')
deb=$work/package/zorvaneseo_${version}_amd64.deb
[ -f "$deb" ] || {
    echo "CPack made no $deb"
    ls "$work/package"
    exit 1
}

# lintian: no errors. Its warnings are printed for whoever reads the log.
mkdir "$work/lintian-home"
chown nobody: "$work/lintian-home"
(cd / && runuser -u nobody -- env HOME="$work/lintian-home" lintian --tag-display-limit 0 "$deb") \
    >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
no_lintian_errors() { ! grep '^E: ' "$work/lintian.log"; }
check "lintian finds no errors" no_lintian_errors

contents=$(dpkg-deb -c "$deb")
holds() { grep -qE " $1\$" <<<"$contents"; }
for path in ./usr/bin/zorvaneseo ./usr/bin/zorvaneseo-cli ./usr/share/zorvaneseo/LikeWords.db \
    ./usr/share/zorvaneseo/segment.dict ./usr/share/zorvaneseo/segment-phrases.dict \
    ./usr/share/zorvaneseo/zorvaneseo.png ./usr/share/applications/zorvaneseo.desktop \
    ./usr/share/icons/hicolor/48x48/apps/zorvaneseo.png ./usr/share/man/man1/zorvaneseo-cli.1.gz \
    ./usr/share/man/man1/zorvaneseo.1.gz ./usr/share/bash-completion/completions/zorvaneseo-cli \
    ./usr/share/zsh/vendor-completions/_zorvaneseo-cli ./usr/share/doc/zorvaneseo/copyright \
    ./usr/share/doc/zorvaneseo/changelog.gz; do
    check "the package holds $path" holds "$path"
done
owned_by_root() { ! grep -vE '^[-dlrwx]+ root/root ' <<<"$contents"; }
check "every file of the package belongs to root" owned_by_root
depends_on_libraries() {
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    [[ $depends == *qt6-qpa-plugins* && $depends == *libqt6widgets6* && $depends == *libsqlite3-0* ]]
}
check "the package depends on Qt's platform plugins and the libraries dpkg-shlibdeps found" \
    depends_on_libraries

apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log"
    exit 1
}
installed=yes
supplied_sum=$(md5sum </usr/share/zorvaneseo/LikeWords.db)

no_rpath() { ! readelf -d /usr/bin/zorvaneseo /usr/bin/zorvaneseo-cli | grep -E 'RPATH|RUNPATH'; }
stripped() { [ "$(file -L /usr/bin/zorvaneseo /usr/bin/zorvaneseo-cli | grep -c ', stripped')" = 2 ]; }
check "the programs are in /usr/bin" test -x /usr/bin/zorvaneseo -a -x /usr/bin/zorvaneseo-cli
check "the programs carry no RPATH" no_rpath
check "the programs are stripped" stripped
check "desktop-file-validate accepts the installed menu entry" \
    desktop-file-validate /usr/share/applications/zorvaneseo.desktop
check "appstreamcli accepts the installed AppStream data" \
    appstreamcli validate --no-net /usr/share/metainfo/example.zorvane.zorvaneseo.metainfo.xml

# A user of this machine with an empty home and none of the XDG variables.
home=$work/home
mkdir "$home"
chown nobody: "$home"
as_user() {
    (cd / && runuser -u nobody -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@")
}
user_library=$home/.local/share/zorvaneseo/LikeWords.db

version_shown() { [ "$(as_user zorvaneseo-cli --version | head -1)" = "zorvaneseo-cli $version" ]; }
check "zorvaneseo-cli --version names version $version" version_shown
manual() { as_user env MANPAGER=cat man "$1"; }
cli_manual() { manual zorvaneseo-cli | grep -x '概要' && manual zorvaneseo-cli | grep -- '--per-clause'; }
check "man shows zorvaneseo-cli(1) in Chinese from the installed pages" cli_manual
window_manual() { manual zorvaneseo | grep 桌面程序; }
check "man shows zorvaneseo(1)" window_manual
bash_loads() {
    bash --norc -c 'source /usr/share/bash-completion/bash_completion
        _completion_loader zorvaneseo-cli; complete -p zorvaneseo-cli' |
        grep -qx 'complete -F _zorvaneseo_cli zorvaneseo-cli'
}
check "bash loads the completion of zorvaneseo-cli on demand" bash_loads
zsh_finds() {
    [ "$(as_user zsh -fc 'autoload -U compinit; compinit -u -D; print -r -- $_comps[zorvaneseo-cli]')" = \
        _zorvaneseo-cli ]
}
check "zsh finds the completion of zorvaneseo-cli" zsh_finds

# These need the installed programs to find their data in ../share/zorvaneseo
# and to make the user's own library from the supplied one on the first start.
rewrites() {
    local out
    out=$(as_user zorvaneseo-cli rewrite --no-keywords --no-strip-html <<<'面对挫折时，我们要微笑。')
    echo "rewritten: $out"
    [[ $out == *面临*浅笑* ]]
}
check "a first rewrite from standard input replaces the supplied library's words" rewrites
user_library_made() { [ "$(head -c 15 "$user_library")" = "SQLite format 3" ]; }
check "the user's library is made at ~/.local/share/zorvaneseo/LikeWords.db" user_library_made
check "zorvaneseo-cli protect add 测试 works" as_user zorvaneseo-cli protect add 测试
protected() { as_user zorvaneseo-cli protect list | grep -qx 测试; }
check "the protected word is listed" protected
supplied_untouched() { [ "$(md5sum </usr/share/zorvaneseo/LikeWords.db)" = "$supplied_sum" ]; }
check "the supplied library stays as installed" supplied_untouched

apt-get remove -y -qq -o DPkg::Lock::Timeout=300 zorvaneseo >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log"
    exit 1
}
installed=
removed() {
    [ ! -e /usr/bin/zorvaneseo-cli ] && [ ! -e /usr/share/zorvaneseo ] &&
        [ ! -e /usr/share/applications/zorvaneseo.desktop ]
}
check "the removal takes the programs and their data" removed
library_kept() { sqlite3 -readonly "$user_library" 'SELECT word FROM protected_words' | grep -qx 测试; }
check "the user's library stays after the removal, with its protected word" library_kept

echo "$passed checks passed, $failures failed"
if [ "$failures" -ne 0 ]; then
    echo "(their commands' output: below)"
    cat "$work/checks.log"
    exit 1
fi

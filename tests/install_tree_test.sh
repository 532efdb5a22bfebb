#!/usr/bin/env bash
# What `cmake --install` puts under /usr, installed into a folder of the
# test's own: the programs in bin/ and their data in share/zorvaneseo/ as the
# programs look for it, the icons in every size, a menu entry and AppStream
# data that their validators accept, and manual pages that render in Chinese
# without a warning, at any width, and name every option of --help.
#   install_tree_test.sh BUILD_DIR
set -euo pipefail
build=$1

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log"
usr=$root/usr

for file in bin/zorvaneseo bin/zorvaneseo-cli; do
    [ -x "$usr/$file" ] || fail "$file is not installed as a program"
done
readelf -d "$usr/bin/zorvaneseo" "$usr/bin/zorvaneseo-cli" | grep -E 'RPATH|RUNPATH' &&
    fail "the installed programs carry a run path"
for file in LikeWords.db segment.dict segment-phrases.dict zorvaneseo.png; do
    [ -f "$usr/share/zorvaneseo/$file" ] || fail "share/zorvaneseo/$file is not installed"
done
cmp -s "$build/supplied/LikeWords.db" "$usr/share/zorvaneseo/LikeWords.db" ||
    fail "the installed library is not the supplied one"
[ "$(head -c 15 "$usr/share/zorvaneseo/LikeWords.db")" = "SQLite format 3" ] ||
    fail "the installed library is no SQLite file"
cmp -s "$build/data/segment.dict" "$usr/share/zorvaneseo/segment.dict" ||
    fail "the installed segmentation dictionary is not the one built"
# Nothing of the build tree beyond what the program reads.
unexpected=$(cd "$usr" && find . -type f | grep -vE '^\./(bin/zorvaneseo(-cli)?|lib/systemd/user/zorvaneseo-serve\.service|share/(zorvaneseo|icons/hicolor|applications|metainfo|man/man1|bash-completion/completions|zsh/vendor-completions|doc/zorvaneseo)/)' || true)
[ -z "$unexpected" ] || fail "installed beyond the program: $unexpected"
# The service's user unit starts the installed program.
unit=$usr/lib/systemd/user/zorvaneseo-serve.service
grep -qx 'ExecStart=/usr/bin/zorvaneseo-cli serve' "$unit" || fail "$unit: no ExecStart of the program"

for size in 16 22 24 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/zorvaneseo.png
    file "$icon" | grep -q "PNG image data, $size x $size," || fail "$icon: $(file -b "$icon")"
done

desktop=$usr/share/applications/zorvaneseo.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
for line in 'Exec=zorvaneseo %F' 'Icon=zorvaneseo' 'MimeType=text/plain;text/html;' \
    'Name=ZorvaneSEO伪原创' 'Name[zh_CN]=ZorvaneSEO伪原创' 'Comment[zh_CN]=把文章改写成伪原创'; do
    grep -qxF "$line" "$desktop" || fail "the menu entry lacks the line $line"
done

metainfo=$usr/share/metainfo/example.zorvane.zorvaneseo.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli rejects the AppStream data: $(cat "$work/appstream.log")"
version=$("$usr/bin/zorvaneseo-cli" --version | awk 'NR == 1 {print $2}')
grep -qF "<release version=\"$version\" date=\"" "$metainfo" ||
    fail "the AppStream data names no release $version"
grep -q '<launchable type="desktop-id">zorvaneseo.desktop</launchable>' "$metainfo" ||
    fail "the AppStream data does not name the menu entry"

gzip -t "$usr/share/doc/zorvaneseo/changelog.gz" || fail "changelog.gz is no gzip file"
zcat "$usr/share/doc/zorvaneseo/changelog.gz" | head -1 | grep -qF "zorvaneseo ($version)" ||
    fail "the changelog does not begin with version $version"
[ -f "$usr/share/doc/zorvaneseo/copyright" ] || fail "no copyright file"

# Manual pages: no groff warning at the usual width nor at a narrow one (a
# Chinese line that cannot break is one), Chinese text, and the command
# line's page holds every option and command its --help names.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 MANPAGER=cat
for page in zorvaneseo zorvaneseo-cli; do
    file=$usr/share/man/man1/$page.1.gz
    [ -f "$file" ] || {
        fail "no manual page $page(1)"
        continue
    }
    for width in 80 60; do
        MANWIDTH=$width man --warnings -l "$file" >"$work/$page.$width.txt" 2>"$work/$page.warnings" ||
            fail "man cannot show $page(1)"
        [ ! -s "$work/$page.warnings" ] ||
            fail "$page(1) at $width columns: $(cat "$work/$page.warnings")"
    done
    for heading in 名称 概要 描述 文件 参见; do
        grep -qx "$heading" "$work/$page.80.txt" || fail "$page(1) has no section $heading"
    done
    whatis=$(lexgrog "$file" 2>&1 || true)
    [[ $whatis == *": \"$page - "* ]] || fail "whatis reads $page(1) as: $whatis"
done
cli_page=$work/zorvaneseo-cli.80.txt
help=$("$usr/bin/zorvaneseo-cli" --help)
for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" "$cli_page" || fail "zorvaneseo-cli(1) lacks $option"
done
for command in rewrite library import export migrate stats protect list add remove; do
    grep -qE "^ +$command( |$)" "$cli_page" || fail "zorvaneseo-cli(1) has no part for $command"
done
grep -qF "$(head -1 <<<"$help" | sed 's/^用法：//')" "$cli_page" ||
    fail "zorvaneseo-cli(1) does not give the first line of the help's usage"

[ "$failures" -eq 0 ] || exit 1
echo "installed: $(cd "$usr" && find . -type f | wc -l) files"

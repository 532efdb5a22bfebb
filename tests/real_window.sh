#!/usr/bin/env bash
# Starts the real program in a real X window under Xvfb, from a program folder
# of the test's own and a home of its own, waits for its main window, checks
# its size and saves a screenshot. This is a first start: it also checks that
# the program registered itself with the desktop and left its marker.
#   real_window.sh PROGRAM SUPPLIED_DB ICON SCREENSHOT_DIR
set -euo pipefail
program=$1 supplied_db=$2 icon=$3 shots=$4

# --help and --version print and end, with no display needed.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help | grep -q '^用法：zorvaneseo' ||
    { echo "zorvaneseo --help did not print its usage"; exit 1; }
[ "$(env -u DISPLAY "$program" --version)" = "zorvaneseo 2.1.0" ] ||
    { echo "zorvaneseo --version did not print the version"; exit 1; }
status=0
env -u DISPLAY "$program" --no-such-option 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "an unknown option did not end with status 2 ($status)"; exit 1; }

work=$(mktemp -d)
trap 'kill "${app:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/program/data" "$work/home" "$shots"
cp "$program" "$work/program/zorvaneseo"
cp "$supplied_db" "$work/program/data/LikeWords.db"
cp "$icon" "$work/program/data/zorvaneseo.png"

export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/home
export -n QT_QPA_PLATFORM
unset QT_QPA_PLATFORM

cat > "$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -euo pipefail
work=$1 shots=$2
"$work/program/zorvaneseo" >"$work/app.log" 2>&1 &
app=$!
title='ZorvaneSEO伪原创 - 版本号：2.1.0'
for _ in $(seq 1 100); do
    if xwininfo -root -tree | grep -qF "\"$title\""; then break; fi
    sleep 0.2
done
line=$(xwininfo -root -tree | grep -F "\"$title\"" || true)
if [ -z "$line" ]; then
    echo "the main window did not appear"; cat "$work/app.log"; kill $app; exit 1
fi
echo "window: $line"
echo "$line" | grep -q ' 851x573+' || { echo "the client area is not 851 x 573"; kill $app; exit 1; }
sleep 0.5  # let the first paint finish
import -window root "$shots/main-window.png"
geometry=$(echo "$line" | grep -oE '851x573\+[0-9]+\+[0-9]+' | head -1)
convert "$shots/main-window.png" -crop "$geometry" +repage "$shots/main-window.png"
kill -0 $app || { echo "the program ended early"; cat "$work/app.log"; exit 1; }

# 删 除 with nothing selected: a message box, its button in Chinese.
wid=$(xdotool search --name "^$title\$" | head -1)
xdotool mousemove --window "$wid" 820 531 click 1
for _ in $(seq 1 50); do
    if xwininfo -root -tree | grep -qF '"提示"'; then break; fi
    sleep 0.2
done
box=$(xwininfo -root -tree | grep -F '"提示"' | head -1 || true)
[ -n "$box" ] || { echo "no message box appeared"; kill $app; exit 1; }
sleep 0.5
box_geometry=$(echo "$box" | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+' | tail -1)
import -window root "$shots/message-box.png"
convert "$shots/message-box.png" -crop "$box_geometry" +repage "$shots/message-box.png"
echo "message box: $box"
xdotool key --window "$wid" Return
sleep 0.3

# A second start on the same library hands its article to this window and
# ends; the window opens it (its title names the file).
printf '面对挫折\n' > "$work/second.txt"
timeout 20 "$work/program/zorvaneseo" "$work/second.txt" >"$work/second.log" 2>&1 ||
    { echo "the second start did not end well"; cat "$work/second.log"; kill $app; exit 1; }
for _ in $(seq 1 50); do
    if xwininfo -root -tree | grep -qF "\"$title — second.txt\""; then break; fi
    sleep 0.2
done
xwininfo -root -tree | grep -qF "\"$title — second.txt\"" ||
    { echo "the first window did not open the second start's article"; kill $app; exit 1; }
[ "$(xwininfo -root -tree | grep -cF "\"$title")" -eq 1 ] ||
    { echo "a second window appeared"; kill $app; exit 1; }
echo "a second start handed its article to the first window"
kill $app
INSIDE
chmod +x "$work/inside.sh"
xvfb-run -a -s "-screen 0 1280x800x24" "$work/inside.sh" "$work" "$shots"

# The source editor's pink and the output editor's green are both on screen.
for colour in "rgb(255,192,255)" "rgb(192,255,192)" "rgb(255,255,192)"; do
    share=$(convert "$shots/main-window.png" -fill black +opaque "$colour" -fill white -opaque "$colour" \
        -colorspace gray -format "%[fx:mean]" info:)
    awk -v s="$share" -v c="$colour" 'BEGIN { if (s < 0.05) { print "too little " c " on screen: " s; exit 1 } }'
done
echo "screenshot: $shots/main-window.png"

for f in "$work/program/data/wins.ini" "$XDG_DATA_HOME/applications/zorvaneseo.desktop" \
         "$XDG_DATA_HOME/icons/hicolor/128x128/apps/zorvaneseo.png"; do
    [ -f "$f" ] || { echo "the first start did not leave $f"; exit 1; }
done
grep -qF "Exec=\"$work/program/zorvaneseo\"" "$XDG_DATA_HOME/applications/zorvaneseo.desktop" ||
    { echo "the desktop entry does not start this program"; exit 1; }
echo "registered with the desktop: $XDG_DATA_HOME/applications/zorvaneseo.desktop"

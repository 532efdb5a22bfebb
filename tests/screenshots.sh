#!/usr/bin/env bash
# Photographs the scenes of zv-screenshot-scenes from a real X server (Xvfb)
# and checks that each picture is there.
#   screenshots.sh SCENES SUPPLIED_DB SCREENSHOT_DIR
set -euo pipefail
scenes=$1 supplied_db=$2 shots=$3
export -n QT_QPA_PLATFORM
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24" "$scenes" "$supplied_db" "$shots"
for picture in batch-dialog.png output-menu.png highlighted-output.png import-dialog.png \
    export-dialog.png carry-over-dialog.png protected-words-dialog.png find-field.png \
    rewrite-by-words.png batch-chosen.png file-dialog.png; do
    [ -s "$shots/$picture" ] || { echo "no $picture was taken"; exit 1; }
done

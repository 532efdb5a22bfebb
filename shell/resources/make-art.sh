#!/usr/bin/env bash
# Draws the program's own pictures with ImageMagick: the two mouse pointers,
# the program icon and the splash image. The outputs are committed; run this
# only to change them.
set -euo pipefail
cd "$(dirname "$0")"
song=/usr/share/fonts/truetype/arphic/uming.ttc
sans=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# Pen pointer: a pencil slanting down to the right from its tip, hot spot (4,5).
convert -size 32x32 xc:none +antialias -stroke black -strokewidth 1 \
    -fill '#f8d048' -draw 'polygon 12,8 27,23 23,27 8,12' \
    -fill '#f0a0b0' -draw 'polygon 27,23 30,26 26,30 23,27' \
    -fill '#e8c890' -draw 'polygon 4,5 12,8 8,12' \
    -fill '#303030' -draw 'polygon 4,5 7,6 5,7' \
    -colors 16 pen.xpm

# Hand pointer: index finger pointing up, hot spot (12,1).
convert -size 32x32 xc:none +antialias -stroke black -strokewidth 1 -fill white \
    -draw 'roundrectangle 6,13 25,29 3,3' \
    -draw 'roundrectangle 10,1 15,18 2,2' \
    -draw 'roundrectangle 15,10 19,17 2,2' \
    -draw 'roundrectangle 19,11 23,18 2,2' \
    -draw 'roundrectangle 2,14 8,21 2,2' \
    -stroke white -draw 'line 11,17 24,17' \
    -colors 16 hand.xpm

# Program icon: a green tile with the character 伪.
convert -size 128x128 xc:none -fill '#2e8b57' -draw 'roundrectangle 4,4 123,123 22,22' \
    -fill '#c0ffc0' -draw 'roundrectangle 14,14 113,113 16,16' \
    -font "$song" -pointsize 84 -fill '#1b5e20' -gravity center -annotate +0+4 '伪' \
    icon.png
# The same drawn at 256 x 256: the source of the package's icons in every size.
convert -size 256x256 xc:none -fill '#2e8b57' -draw 'roundrectangle 8,8 247,247 44,44' \
    -fill '#c0ffc0' -draw 'roundrectangle 28,28 227,227 32,32' \
    -font "$song" -pointsize 168 -fill '#1b5e20' -gravity center -annotate +0+8 '伪' \
    -define png:exclude-chunks=date,time icon-256.png

# Splash image, 276 x 185.
convert -size 276x185 gradient:'#ffc0ff'-'#c0ffc0' \
    -fill '#2e8b57' -draw 'rectangle 0,0 275,6' -draw 'rectangle 0,178 275,184' \
    -font "$sans" -fill '#1b3a5e' -pointsize 26 -gravity north -annotate +0+40 'ZorvaneSEO伪原创' \
    -font "$song" -fill '#333333' -pointsize 14 -annotate +0+84 '站长必备 · 一键生成伪原创文章' \
    -font "$sans" -fill '#555555' -pointsize 12 -gravity south -annotate +0+30 '版本 2.1.0  正在启动…' \
    -quality 92 splash.jpg

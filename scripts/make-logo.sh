#!/usr/bin/env bash
# Draws the toolbar wordmark page/logo.png (128 x 128, transparent corners):
# two linked cards over the word "tarvio". Needs ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")/.."

# WHY: prefer Debian's ImageMagick when a different `convert` shadows it on PATH.
CONVERT=convert
if [ -x /usr/bin/convert ]; then CONVERT=/usr/bin/convert; fi

FONT=DejaVu-Sans-Bold
out=${1:-page/logo.png}

"$CONVERT" -size 128x128 xc:none \
  -fill '#fdefd6' -stroke '#d8c8a9' -strokewidth 3 -draw 'roundrectangle 3,3 124,124 26,26' \
  -stroke '#8d5b2b' -strokewidth 4 -draw 'line 56,38 74,58' \
  -stroke none -fill '#8d5b2b' -draw 'polygon 80,64 64,57 73,49' \
  -fill '#ffffff' -stroke '#8d5b2b' -strokewidth 3 -draw 'roundrectangle 16,16 60,50 7,7' \
  -stroke none -fill '#daa35a' -draw 'roundrectangle 18,18 58,29 5,5' -draw 'rectangle 18,24 58,29' \
  -fill '#ffffff' -stroke '#8d5b2b' -strokewidth 3 -draw 'roundrectangle 68,50 112,84 7,7' \
  -stroke none -fill '#9fbbe0' -draw 'roundrectangle 70,52 110,63 5,5' -draw 'rectangle 70,58 110,63' \
  -fill '#26251e' -font "$FONT" -pointsize 27 -gravity south -annotate +0+10 'tarvio' \
  -strip "PNG32:$out"
echo "wrote $out"

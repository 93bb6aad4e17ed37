#!/usr/bin/env bash
# Draws the toolbar wordmark page/logo.png (128 x 128, transparent corners):
# two linked cards over the word "tarvio". Needs ImageMagick's convert.
# Usage: make-logo.sh [OUT [SIZE]]; SIZE (a multiple of 128, default 128)
# draws the same picture larger, for the desktop icons.
set -euo pipefail
cd "$(dirname "$0")/.."

# WHY: prefer Debian's ImageMagick when a different `convert` shadows it on PATH.
CONVERT=convert
if [ -x /usr/bin/convert ]; then CONVERT=/usr/bin/convert; fi

FONT=DejaVu-Sans-Bold
out=${1:-page/logo.png}
size=${2:-128}
if ! [[ "$size" =~ ^[1-9][0-9]*$ ]] || [ $((size % 128)) != 0 ]; then
  echo "make-logo.sh: the size must be a multiple of 128, not '$size'" >&2
  exit 2
fi
# WHY: every shape is drawn in the 128-unit space scaled up by k, so a larger
# icon is the same drawing with sharp edges rather than an enlarged bitmap.
k=$((size / 128))
s="scale $k,$k"

"$CONVERT" -size ${size}x${size} xc:none \
  -fill '#fdefd6' -stroke '#d8c8a9' -strokewidth 3 -draw "$s roundrectangle 3,3 124,124 26,26" \
  -stroke '#8d5b2b' -strokewidth 4 -draw "$s line 56,38 74,58" \
  -stroke none -fill '#8d5b2b' -draw "$s polygon 80,64 64,57 73,49" \
  -fill '#ffffff' -stroke '#8d5b2b' -strokewidth 3 -draw "$s roundrectangle 16,16 60,50 7,7" \
  -stroke none -fill '#daa35a' -draw "$s roundrectangle 18,18 58,29 5,5" -draw "$s rectangle 18,24 58,29" \
  -fill '#ffffff' -stroke '#8d5b2b' -strokewidth 3 -draw "$s roundrectangle 68,50 112,84 7,7" \
  -stroke none -fill '#9fbbe0' -draw "$s roundrectangle 70,52 110,63 5,5" -draw "$s rectangle 70,58 110,63" \
  -fill '#26251e' -font "$FONT" -pointsize $((27 * k)) -gravity south -annotate +0+$((10 * k)) 'tarvio' \
  -strip "PNG32:$out"
echo "wrote $out"

#!/bin/bash
# Regenerates the icon's PNG sizes, the Windows icon file and the close
# button's image from their vector sources. Needs rsvg-convert (librsvg2-bin),
# icotool (icoutils) and convert (imagemagick); the results are committed, so
# a build needs none of them.
set -euo pipefail
cd "$(dirname "$0")"

sizes=(256 128 64 48 32 16)
for size in "${sizes[@]}"; do
    rsvg-convert -w "$size" -h "$size" -o "icons/stundenplan-$size.png" stundenplan.svg
done
# The close image at 100 % and at each step of a scaled screen up to 200 %.
close_sizes=(16 20 24 28 32)
for size in "${close_sizes[@]}"; do
    rsvg-convert -w "$size" -h "$size" -o "icons/close-$size.png" close.svg
done
# The 256-pixel image stays PNG-compressed; the others become 32-bit bitmaps
# with alpha.
small=()
for size in "${sizes[@]:1}"; do small+=("icons/stundenplan-$size.png"); done
icotool -c -o stundenplan.ico --raw="icons/stundenplan-256.png" "${small[@]}"
# The running program shows the small sizes and the close image from raw
# RGBA pixels, which it can use without decoding anything.
for size in 16 32 48 64; do
    convert "icons/stundenplan-$size.png" -depth 8 "rgba:icons/stundenplan-$size.rgba"
done
for size in "${close_sizes[@]}"; do
    convert "icons/close-$size.png" -depth 8 "rgba:icons/close-$size.rgba"
done

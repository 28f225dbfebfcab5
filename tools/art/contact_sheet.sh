#!/usr/bin/env bash
# Renders SVGs of assets/art into one labelled contact sheet PNG for eyeballing the art.
#   tools/art/contact_sheet.sh OUT.png [SIZE] [PATTERN...]   e.g. tools/art/contact_sheet.sh /tmp/c.png 120 'cookies/*'
# Patterns are relative to assets/art and may omit ".svg".
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's montage.
set -euo pipefail
out=${1:?output png}; size=${2:-110}; shift $(( $# >= 2 ? 2 : 1 ))
art="$(cd "$(dirname "$0")/../../assets/art" && pwd)"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cd "$art"
[ $# -gt 0 ] || set -- '*/*'
n=0
for pat in "$@"; do
 for s in $pat; do
  [ -f "$s.svg" ] && s="$s.svg"
  case "$s" in *.svg) ;; *) continue ;; esac
  n=$((n + 1))
  png="$tmp/$(printf %04d $n)_$(basename "${s%.svg}").png"
  rsvg-convert -a -w "$size" -h "$size" "$s" -o "$png"
 done
done
montage -label '%t' "$tmp"/*.png -background '#c98f5a' -fill white -pointsize 11 \
  -geometry "${size}x${size}+6+6" -tile 10x "$out"
echo "$out: $n pictures"

#!/usr/bin/env bash
# Every sprite of the manifest is a valid SVG of its size; every level tile has its picture.
exec python3 "$2/tools/art/check_art.py" "$2"

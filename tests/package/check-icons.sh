#!/usr/bin/env bash
# The committed icons are what the generator draws: regenerates them into a temporary
# directory and compares byte for byte.
#   check-icons.sh ICONS_DIR
set -euo pipefail
icons=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$icons/generate.py" "$work/hicolor"
diff -r "$icons/hicolor" "$work/hicolor" && echo "icons match their generator"

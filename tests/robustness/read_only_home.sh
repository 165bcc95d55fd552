#!/bin/sh
# Runs a test program with a fresh read-only HOME and working directory and no XDG folders
# set, then checks that both are still empty but for font caches: the viewer writes nothing.
set -eu
base=$(mktemp -d)
trap 'chmod -R u+w "$base"; rm -rf "$base"' EXIT
mkdir "$base/home" "$base/work"
# Root writes through these modes anyway; the emptiness check below is what proves it.
chmod 555 "$base/home" "$base/work"
cd "$base/work"
env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME="$base/home" "$@"
left=$(find "$base/home" "$base/work" -mindepth 1 \
    ! -path "$base/home/.cache" ! -path "$base/home/.cache/fontconfig" \
    ! -path "$base/home/.cache/fontconfig/*" | sed "s|^$base/||" | sort)
if [ -n "$left" ]; then
    echo "written during the run:"
    echo "$left"
    exit 1
fi

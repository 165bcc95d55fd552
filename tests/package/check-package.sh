#!/usr/bin/env bash
# Builds the Debian package from a build tree into a temporary directory, unpacks it into a
# temporary root and checks what it holds and what it depends on.
#   check-package.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# expect WHAT EXPECTED ACTUAL
expect() {
    [ "$2" = "$3" ] || fail "$1: expected \"$2\", got \"$3\""
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack did not build the package"
    exit 1
fi

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/iniview_${version}_$(dpkg --print-architecture).deb
expect "packages built" "$deb" "$(ls "$work"/out/*.deb)"
[ -f "$deb" ] || exit 1

root=$work/root
dpkg-deb -x "$deb" "$root"

# Exactly these files, nothing stray.
icons=(32 48 64 128 256)
metainfo=usr/share/metainfo/example.c_seed_8203de1a.iniview.metainfo.xml
expected=(usr/bin/iniview usr/share/applications/iniview.desktop)
for size in "${icons[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/iniview.png")
done
expected+=(usr/share/icons/hicolor/scalable/apps/iniview.svg "$metainfo")
expected+=(usr/share/man/man1/iniview.1.gz)
expected+=(usr/share/doc/iniview/copyright usr/share/doc/iniview/changelog.gz)
expect "files in the package" "$(printf '%s\n' "${expected[@]}" | sort)" \
    "$(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)"

[ -x "$root/usr/bin/iniview" ] || fail "usr/bin/iniview is not executable"
case $(file -b "$root/usr/bin/iniview") in
*ELF*executable*", stripped") ;;
*) fail "usr/bin/iniview is not a stripped ELF executable: $(file -b "$root/usr/bin/iniview")" ;;
esac

# Each icon is the image its directory names; the 32x32 one keeps the 16-colour palette.
for size in "${icons[@]}"; do
    icon=usr/share/icons/hicolor/${size}x${size}/apps/iniview.png
    [ -f "$root/$icon" ] || continue
    colours="8-bit/color RGBA"
    [ "$size" -eq 32 ] && colours="4-bit colormap"
    expect "$icon" "PNG image data, $size x $size, $colours, non-interlaced" "$(file -b "$root/$icon")"
done
svg=usr/share/icons/hicolor/scalable/apps/iniview.svg
[ -f "$root/$svg" ] && expect "$svg" "SVG Scalable Vector Graphics image" "$(file -b "$root/$svg")"

# The desktop entry validates without a single remark, starts the installed program and names
# the installed icon.
entry=$root/usr/share/applications/iniview.desktop
if [ -f "$entry" ]; then
    report=$(desktop-file-validate "$entry" 2>&1)
    status=$?
    expect "desktop-file-validate exit status" 0 "$status"
    expect "desktop-file-validate report" "" "$report"
    for line in Type=Application "Name=INI Viewer" Exec=iniview Icon=iniview Terminal=false \
        StartupWMClass=iniview; do
        grep -qxF "$line" "$entry" || fail "iniview.desktop lacks the line $line"
    done
    grep -q '^MimeType=' "$entry" && fail "iniview.desktop names MIME types the viewer cannot open"
    for key in Name Comment; do
        grep -q "^$key\[ru\]=." "$entry" || fail "iniview.desktop lacks $key[ru]"
    done
fi

# The licence: the copyright file in Debian's machine-readable form grants the MIT licence
# (Debian's name for it is Expat) to all files, in the words of the sources' LICENSE, and
# software centres read the same from the metainfo.
copyright=$root/usr/share/doc/iniview/copyright
if [ -f "$copyright" ]; then
    expect "copyright format" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
        "$(head -1 "$copyright")"
    expect "licence of all files" "License: Expat" \
        "$(sed -n '/^Files: \*$/,/^$/p' "$copyright" | grep '^License:')"
    # The stand-alone paragraph that opens with "License: Expat", its text unfolded.
    granted=$(awk -v RS= '/^License: Expat\n/' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')
    expect "Expat text in the copyright file" "$(sed -n '/^Permission/,$p' "$source/LICENSE")" \
        "$granted"
    grep -q 'LicenseRef-none-granted\|reserve all rights' "$copyright" &&
        fail "the copyright file still withholds a licence"
fi
if [ -f "$root/$metainfo" ]; then
    expect "metainfo's project licence" "<project_license>MIT</project_license>" \
        "$(grep -o '<project_license>.*</project_license>' "$root/$metainfo")"
fi

# Debian's own checks of a package, and of what software centres read, find nothing to warn of,
# and none of the hardening Debian expects of a binary is missing.
if command -v lintian >/dev/null; then
    report=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>&1)
    status=$?
    expect "lintian exit status" 0 "$status"
    remarks=$(echo "$report" | grep -E '^[EW]: ')
    expect "lintian errors and warnings" "" "$remarks"
    # Only an optimised build without sanitizers is hardened (a sanitizer checks the calls
    # itself); a package is made from such a build.
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
    sanitizers=$(sed -n 's/^INIVIEW_SANITIZE:[A-Z]*=//p' "$build/CMakeCache.txt")
    if [ "$type" != Debug ] && [ -z "$sanitizers" ]; then
        hardening=$(echo "$report" | grep -E '^[EWIP]: .* hardening-')
        expect "lintian hardening tags" "" "$hardening"
    fi
else
    fail "lintian is not installed (scripts/setup --test installs it)"
fi
if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate-tree --no-net "$root" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "appstreamcli validate-tree exit status $status: $report"
    grep -q "$(basename "$metainfo")" <<<"$report" ||
        fail "appstreamcli validate-tree did not find the metainfo file: $report"
else
    fail "appstreamcli is not installed (scripts/setup --test installs appstream)"
fi

# The changelog, the release software centres show and the manual page name the package's
# version: the one a version bump would otherwise leave behind.
if [ -f "$root/usr/share/doc/iniview/changelog.gz" ]; then
    expect "changelog's latest version" "iniview ($version) unstable; urgency=medium" \
        "$(zcat "$root/usr/share/doc/iniview/changelog.gz" | head -1)"
fi
if [ -f "$root/$metainfo" ]; then
    expect "metainfo's latest release" "$version" \
        "$(grep -o '<release version="[^"]*"' "$root/$metainfo" | head -1 | cut -d'"' -f2)"
fi
if [ -f "$root/usr/share/man/man1/iniview.1.gz" ]; then
    first=$(zcat "$root/usr/share/man/man1/iniview.1.gz" | head -1)
    grep -qF "\"iniview $version\"" <<<"$first" ||
        fail "iniview(1) does not name version $version"
fi

# dpkg-shlibdeps found the libraries the binary links; the platform plugins are added by hand.
# (Searched in a here-string, not a pipe: under pipefail, a grep -q that stops at its match
# before echo has written every line fails the pipeline with echo's SIGPIPE.)
depends=$(dpkg-deb -f "$deb" Depends)
names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort)
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
expect "Package" iniview "$(dpkg-deb -f "$deb" Package)"
expect "Version" "$version" "$(dpkg-deb -f "$deb" Version)"
expect "Section" utils "$(dpkg-deb -f "$deb" Section)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no Description"

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): Depends: $depends"

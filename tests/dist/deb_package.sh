#!/usr/bin/env bash
# Makes the .deb with CPack into a temporary folder and checks it: its
# dependencies come from dpkg-shlibdeps (the Qt and curl libraries the
# programs link), it holds the installed tree below /usr with the unit in
# /usr/lib/systemd/system, and lintian reports no error.
# Usage: deb_package.sh BUILD_DIR
set -uo pipefail

build="$(cd "$1" && pwd)"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-deb.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
deb="$(ls "$tmp"/out/quillmoor_*_*.deb 2>/dev/null | head -n1)"
if [ -z "$deb" ]; then
    echo "FAIL: no quillmoor_*.deb made" >&2
    ls -R "$tmp/out" >&2
    exit 1
fi
echo "made $(basename "$deb") ($(du -h "$deb" | cut -f1))"

depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libc6 libstdc++6 libcurl4 libqt6core6 libqt6widgets6 libqt6webenginecore6 libqt6webenginewidgets6; do
    if tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$library"; then
        echo "ok: depends on $library"
    else
        fail "no dependency on $library"
    fi
done

contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for path in ./usr/bin/quillmoor ./usr/bin/quillmoor-catalogue ./usr/share/quillmoor/html/about.html \
    ./usr/share/quillmoor/player/ruffle.js ./usr/share/quillmoor-catalogue/sample/games.txt \
    ./usr/share/applications/org.quillmoor.Quillmoor.desktop \
    ./usr/share/icons/hicolor/256x256/apps/quillmoor.png ./usr/share/metainfo/org.quillmoor.Quillmoor.metainfo.xml \
    ./usr/share/man/man1/quillmoor.1.gz ./usr/lib/systemd/system/quillmoor-catalogue.service \
    ./usr/share/doc/quillmoor/copyright ./usr/share/doc/quillmoor/changelog.gz; do
    if grep -qxF "$path" <<<"$contents"; then
        echo "ok: holds $path"
    else
        fail "does not hold $path"
    fi
done

if lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1; then
    echo "ok: lintian reports no error"
else
    fail "lintian reports errors"
fi
sed 's/^/lintian: /' "$tmp/lintian.log"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "all checks passed"

#!/usr/bin/env bash
# Installs the build into a temporary prefix (cmake --install), moves the
# prefix elsewhere, and checks the installed tree: its layout, the desktop
# entry, the metainfo, the icons, the manual pages and the unit; that no path
# of the build folder is compiled into the programs; that the moved catalogue
# server serves its installed sample catalogue by default; that the moved
# client fills a user's html folder from its installed pages; and the
# client's display test run on the installed program.
# Usage: installed_tree.sh BUILD_DIR FRAME_DISPLAY_TEST
set -uo pipefail

build="$(cd "$1" && pwd)"
display_test="$2"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-installed.XXXXXX")"
server_pid=""
client_pid=""
failures=0

cleanup() {
    local pid
    for pid in "$client_pid" "$server_pid"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }
check() { # description command...
    local what="$1"
    shift
    if "$@" >"$tmp/check.log" 2>&1; then ok "$what"; else
        fail "$what"
        sed 's/^/    /' "$tmp/check.log" >&2
    fi
}

if ! cmake --install "$build" --prefix "$tmp/first" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi
# Moved after installing: whatever the programs find, they find relative to
# where they are now.
mv "$tmp/first" "$tmp/prefix"
p="$tmp/prefix"

# Layout.
for file in bin/quillmoor bin/quillmoor-catalogue; do
    check "$file is an executable" test -x "$p/$file"
done
for file in share/quillmoor/html/about.html share/quillmoor/html/local_item.html share/quillmoor/html/quillmoor.css \
    share/quillmoor/player/ruffle.js share/quillmoor-catalogue/sample/games.txt \
    share/quillmoor-catalogue/sample/rivgame/install_flash_player_ax.exe \
    share/applications/org.quillmoor.Quillmoor.desktop share/metainfo/org.quillmoor.Quillmoor.metainfo.xml \
    share/man/man1/quillmoor.1.gz share/man/man1/quillmoor-catalogue.1.gz \
    lib/systemd/system/quillmoor-catalogue.service share/doc/quillmoor/copyright; do
    check "$file is installed" test -s "$p/$file"
done
check "the client's 14 pages are installed" test "$(ls "$p/share/quillmoor/html" | wc -l)" -eq 14
check "both builds of the web player are installed" test "$(ls "$p"/share/quillmoor/player/*.wasm | wc -l)" -eq 2
check "nothing of the build tree's player link is left as a link" test ! -L "$p/share/quillmoor/player"

# Icons: every hicolor size, each PNG of its own size.
for size in 16 22 24 32 48 64 128 256; do
    icon="$p/share/icons/hicolor/${size}x${size}/apps/quillmoor.png"
    check "icon ${size}x${size} is a ${size} x ${size} PNG" \
        bash -c "file '$icon' | grep -q 'PNG image data, $size x $size,'"
done

# Desktop integration files pass their validators.
check "desktop-file-validate" desktop-file-validate "$p/share/applications/org.quillmoor.Quillmoor.desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$p/share/metainfo/org.quillmoor.Quillmoor.metainfo.xml"
for page in quillmoor quillmoor-catalogue; do
    check "manual page of $page formats without warnings" \
        bash -c "zcat '$p/share/man/man1/$page.1.gz' | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null | (! grep .)"
done
if command -v systemd-analyze >/dev/null 2>&1; then
    check "systemd-analyze verify accepts the unit" \
        bash -c "systemd-analyze verify --man=no '$p/lib/systemd/system/quillmoor-catalogue.service' 2>&1 | (! grep -v 'quillmoor-catalogue: command not found\|Command quillmoor-catalogue is not executable')"
fi
for key in DynamicUser=yes ProtectSystem=strict NoNewPrivileges=yes "ExecStart=quillmoor-catalogue "; do
    check "the unit has $key" grep -q "^$key" "$p/lib/systemd/system/quillmoor-catalogue.service"
done

# No folder of this build is compiled into the programs' data.
for file in bin/quillmoor bin/quillmoor-catalogue; do
    objcopy -O binary --only-section=.rodata "$p/$file" "$tmp/rodata"
    check "$file holds no path of the build folder" bash -c "! grep -qa -F '$build' '$tmp/rodata'"
done

# The moved catalogue server serves the installed sample catalogue by default.
"$p/bin/quillmoor-catalogue" --port 0 >"$tmp/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
    port="$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$tmp/server.log" | head -n1)"
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$port" ]; then
    fail "the installed catalogue server did not start"
    cat "$tmp/server.log" >&2
else
    first_game="$(grep -v '^#' "$p/share/quillmoor-catalogue/sample/games.txt" | head -n1 | cut -d'|' -f1)"
    check "the installed server serves game $first_game's movie from the installed sample" \
        bash -c "curl -sf -H 'Host: dlb.quillmoor.localhost:$port' 'http://127.0.0.1:$port/game/$first_game.swf' | cmp -s - '$p/share/quillmoor-catalogue/sample/game/$first_game.swf'"
    check "its --help names the installed sample as the default" \
        bash -c "'$p/bin/quillmoor-catalogue' --help | grep -qF '(default $p/share/quillmoor-catalogue/sample/)'"
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
fi

# The moved client fills a new user's html folder from its installed pages.
mkdir -p "$tmp/appdata"
QT_QPA_PLATFORM=offscreen APPDATA="$tmp/appdata" "$p/bin/quillmoor" >"$tmp/client.log" 2>&1 &
client_pid=$!
for _ in $(seq 200); do
    [ "$(ls "$tmp/appdata/Quillmoor/html" 2>/dev/null | grep -c '')" -ge 14 ] && break
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
done
check "the installed client copied its pages into the user's html folder" \
    cmp "$p/share/quillmoor/html/about.html" "$tmp/appdata/Quillmoor/html/about.html"
kill "$client_pid" 2>/dev/null
wait "$client_pid" 2>/dev/null
client_pid=""

# The client's display test, run on the installed program.
if bash "$display_test" "$p/bin/quillmoor"; then
    ok "the display test passes on the installed client"
else
    fail "the display test fails on the installed client"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"

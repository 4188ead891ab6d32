#!/usr/bin/env bash
# Builds Quillmoor and runs it against its bundled catalogue server.
#
#   ./run.sh
#
# 1. Installs what is missing (scripts/setup.sh) and builds into build/.
# 2. Starts build/quillmoor-catalogue on its default port 8408, unless
#    something already listens there (then that server is used).
# 3. Runs build/quillmoor. Without a display ($DISPLAY empty) the client runs
#    on a virtual X server of its own; once its window shows, a screenshot is
#    saved to build/quillmoor-screenshot.png. Stop it with Ctrl-C.
# 4. When the client exits, the catalogue server started in step 2 is stopped
#    (by its process id); a server that was already running is left alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

port=8408
server_pid=""
xvfb_pid=""
client_pid=""
work="$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-run.XXXXXX")"

cleanup() {
    local pid
    for pid in "$client_pid" "$server_pid" "$xvfb_pid"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

listening() {
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
}

./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quillmoor quillmoor-catalogue

# The bundled catalogue server.
if listening; then
    echo "run: port $port already in use; using the server that listens there"
elif [ -x build/quillmoor-catalogue ]; then
    build/quillmoor-catalogue --port "$port" >"$work/catalogue.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do
        listening && break
        if ! kill -0 "$server_pid" 2>/dev/null; then
            echo "run: the catalogue server did not start:" >&2
            cat "$work/catalogue.log" >&2
            server_pid=""
            break
        fi
        sleep 0.1
    done
    [ -n "$server_pid" ] && echo "run: catalogue server on port $port (pid $server_pid)"
else
    echo "run: no catalogue server built; the client starts in offline mode" >&2
fi

if [ -n "${DISPLAY:-}" ]; then
    # A display: the client runs in the foreground until its window closes.
    set +e
    build/quillmoor &
    client_pid=$!
    wait "$client_pid"
    client_pid=""
    set -e
    exit 0
fi

# No display: a virtual X server of our own on a free display number.
# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb "$work" || exit 1
echo "run: no display; the client runs on the virtual display $DISPLAY"

build/quillmoor &
client_pid=$!
window=""
for _ in $(seq 300); do
    window="$(xdotool search --onlyvisible --pid "$client_pid" --name Quillmoor 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -n "$window" ]; then
    sleep 1 # let the pages paint
    shot="$root/build/quillmoor-screenshot.png"
    import -window root "$shot"
    echo "run: screenshot of the window saved to $shot"
    echo "run: the client keeps running on $DISPLAY; press Ctrl-C to stop it"
else
    echo "run: the client's window did not show" >&2
fi
set +e
wait "$client_pid"
client_pid=""
exit 0

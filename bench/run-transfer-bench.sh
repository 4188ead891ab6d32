#!/usr/bin/env bash
# Downloads the same 256 MiB file from a loopback server with GThreadDownload
# and with the curl command-line tool, alternately, and prints the median wall
# and CPU times of both and their ratio.
#
#   bench/run-transfer-bench.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/ (configured and built if needed), RUNS to 7.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-7}"
size=$((256 * 1024 * 1024))

command -v curl >/dev/null || { echo "curl is missing (scripts/apt/bench.txt)" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j2 --target transfer_bench
bench="$build/bench/transfer_bench"

work="$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-bench-XXXXXX")"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        exec 3>&- || true
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

head -c "$size" /dev/urandom >"$work/source.bin"

# The server runs until its standard input closes; sendfile keeps it far from
# being the bottleneck.
mkfifo "$work/control"
"$bench" serve "$work/source.bin" <"$work/control" >"$work/port" &
server_pid=$!
exec 3>"$work/control"
for _ in $(seq 50); do
    [ -s "$work/port" ] && break
    sleep 0.1
done
port="$(head -n1 "$work/port")"
[ -n "$port" ] || { echo "the server did not start" >&2; exit 1; }

"$bench" compare "http://127.0.0.1:$port/file" "$work/out.bin" "$runs" "$size"

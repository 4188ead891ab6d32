#!/usr/bin/env bash
# Load on the catalogue: page POSTs (the client's own loads, with the 26-byte
# marker) and movie GETs from 100 concurrent connections for a bounded time,
# straight to quillmoor-catalogue and through nginx in front of it (the
# configuration of quillmoor-catalogue --print-nginx-config), plus nginx
# serving the same page bytes as a plain static file for comparison. Prints
# requests per second, median and 99th percentile latency and errors per row.
#
#   bench/run-load-bench.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
#
# BUILD_DIR defaults to build/, SECONDS to 10 per row, CONNECTIONS to 100.
# Loopback only; needs wrk and nginx (scripts/apt/bench.txt). nginx runs with
# a prefix folder of its own (deploy/nginx/run-private-nginx.sh), no root.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-10}"
connections="${3:-100}"

command -v wrk >/dev/null || { echo "wrk is missing (scripts/apt/bench.txt)" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j2 --target quillmoor-catalogue >&2
catalogue="$build/quillmoor-catalogue"
data="$build/share/quillmoor-catalogue/sample/"

work="$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-load-XXXXXX")"
server_pid=""
nginx_pid=""
cleanup() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
wait_listening() {
    for _ in $(seq 1 200); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
        sleep 0.05
    done
    echo "nothing listens on port $1" >&2
    return 1
}

upstream="$(free_port)"
front="$(free_port)"
static="$(free_port)"
"$catalogue" --port "$upstream" --data "$data" >"$work/catalogue.out" 2>&1 &
server_pid=$!
wait_listening "$upstream"

page="/flash/clientweb/tuijian.html"
movie="/game/1001.swf"
# The same bytes as the page, as a plain file for the static baseline.
mkdir -p "$work/static"
curl -s -o "$work/static/page.html" -H "Host: www.quillmoor.localhost" "http://127.0.0.1:$upstream$page"

"$catalogue" --port "$upstream" --data "$data" --print-nginx-config --nginx-listen "127.0.0.1:$front" \
    --nginx-cache "$work/nginx/cache" >"$work/site.conf"
cat >>"$work/site.conf" <<CONF

# The baseline: the page's bytes as a plain static file.
server {
    listen 127.0.0.1:$static;
    sendfile on;
    tcp_nopush on;
    gzip off;
    location / {
        root "$work/static";
        default_type "text/html; charset=gbk";
    }
}
CONF
"$root/deploy/nginx/run-private-nginx.sh" "$work/nginx" "$work/site.conf" >"$work/nginx.out" 2>&1 &
nginx_pid=$!
wait_listening "$front"
wait_listening "$static"

# One wrk script per request kind; the summary line is parsed below.
lua() { # METHOD HOST BODY(yes/no)
    local body=""
    [ "$3" = yes ] && body='wrk.body = "LD_ZUZUUL_DQVCNCZSWEYXGT1\0"'
    cat <<LUA
wrk.method = "$1"
wrk.headers["Host"] = "$2"
$body
done = function(summary, latency, requests)
    local e = summary.errors
    io.write(string.format("RESULT %.1f %.2f %.2f %d %d\n",
        summary.requests / (summary.duration / 1e6),
        latency:percentile(50) / 1000, latency:percentile(99) / 1000,
        e.connect + e.read + e.write + e.timeout, e.status))
end
LUA
}

printf '%-44s %10s %10s %10s %8s\n' "row ($connections connections, ${seconds} s)" "req/s" "median ms" "p99 ms" "errors"
run() { # LABEL PORT PATH METHOD HOST BODY
    lua "$4" "$5" "$6" >"$work/run.lua"
    local out
    out="$(wrk -t 2 -c "$connections" -d "${seconds}s" --timeout 2s -s "$work/run.lua" "http://127.0.0.1:$2$3")"
    read -r rps median p99 socket status < <(awk '/^RESULT/ {print $2, $3, $4, $5, $6}' <<<"$out")
    printf '%-44s %10s %10s %10s %8s\n' "$1" "$rps" "$median" "$p99" "$((socket + status))"
}
# The rows through nginx come first: a server swamped by the direct rows
# takes a while to drain its backlog, which would slow nginx's refreshes. The
# cache is warmed by one request, as a running catalogue's is.
curl -s -o /dev/null -X POST --data-binary "LD_ZUZUUL_DQVCNCZSWEYXGT1" -H "Host: www.quillmoor.localhost" \
    "http://127.0.0.1:$front$page"
run "same bytes, nginx static file (GET)" "$static" /page.html GET 127.0.0.1 no
run "page POST, through nginx (cached)" "$front" "$page" POST www.quillmoor.localhost yes
run "movie GET, through nginx (static)" "$front" "$movie" GET dlb.quillmoor.localhost no
run "page POST, quillmoor-catalogue" "$upstream" "$page" POST www.quillmoor.localhost yes
run "movie GET, quillmoor-catalogue" "$upstream" "$movie" GET dlb.quillmoor.localhost no

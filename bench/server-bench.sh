#!/usr/bin/env bash
# Load on the catalogue server against nginx serving the same bytes as static
# files, with wrk, in alternating runs; prints each run and the medians.
# Sourced by the row-7x/row-8x scripts, or run by hand:
#
#   bench/server-bench.sh BUILD_DIR KIND
#
# KIND is page-post (POST of the 26-byte marker to tuijian.html, 10 kept-open
# connections), page-latency (the same POST on one kept-open connection) or
# movie-get (GET of a movie from a mirror host, 100 connections).
# BENCH_ROUNDS (default 5) alternating rounds of BENCH_SECONDS (default 5)
# seconds each. The last line is "quillmoor RPS P50_MS P99_MS nginx RPS
# P50_MS P99_MS" (medians over the rounds).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
kind="${2:-page-post}"
rounds="${BENCH_ROUNDS:-5}"
seconds="${BENCH_SECONDS:-5}"

command -v wrk >/dev/null || { echo "wrk is missing (scripts/apt/bench.txt)" >&2; exit 1; }
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$nginx_bin" ] || { echo "nginx is missing (scripts/apt/bench.txt)" >&2; exit 1; }
if [ ! -x "$build/quillmoor-catalogue" ]; then
    cmake --build "$build" -j2 --target quillmoor-catalogue >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-server-bench-XXXXXX")"
catalogue_pid=""
nginx_pid=""
cleanup() {
    for pid in $catalogue_pid $nginx_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The catalogue server on the sample catalogue of the build, any free port.
"$build/quillmoor-catalogue" --port 0 >"$work/catalogue.out" 2>&1 &
catalogue_pid=$!
for _ in $(seq 100); do
    grep -q '^listening on' "$work/catalogue.out" 2>/dev/null && break
    sleep 0.05
done
catalogue_port="$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/catalogue.out")"
[ -n "$catalogue_port" ] || { echo "the catalogue server did not start" >&2; exit 1; }
catalogue="http://127.0.0.1:$catalogue_port"

# nginx with a prefix of its own, serving what the catalogue server answers
# as static files: the page as fetched, the movie as it is on disk.
mkdir -p "$work/nginx/logs" "$work/www/flash/clientweb" "$work/www/game"
curl -sf -H 'Host: www.quillmoor.localhost' "$catalogue/flash/clientweb/tuijian.html" \
    -o "$work/www/flash/clientweb/tuijian.html"
curl -sf -H 'Host: dla.quillmoor.localhost' "$catalogue/game/1001.swf" -o "$work/www/game/1001.swf"
nginx_port="$(free_port)"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    tcp_nodelay on;
    keepalive_requests 1000000;
    types { text/html html; application/x-shockwave-flash swf; }
    server {
        listen 127.0.0.1:$nginx_port backlog=4096;
        root $work/www;
        # A POST to a static file is answered with the file, as the
        # catalogue answers its pages.
        error_page 405 =200 \$uri;
    }
}
CONF
chmod -R a+rX "$work"
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>>"$work/nginx/logs/error.log" &
nginx_pid=$!
nginx="http://127.0.0.1:$nginx_port"
for _ in $(seq 100); do
    curl -sf "$nginx/game/1001.swf" -o /dev/null 2>/dev/null && break
    sleep 0.05
done

# The same answer from both, or the comparison means nothing.
marker="$(printf '%026d' 0)"
case "$kind" in
page-post | page-latency)
    path=/flash/clientweb/tuijian.html
    host=www.quillmoor.localhost
    cat >"$work/post.lua" <<LUA
wrk.method = "POST"
wrk.body = "$marker"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
LUA
    script=(-s "$work/post.lua")
    if [ "$kind" = page-post ]; then load=(-t2 -c10); else load=(-t1 -c1); fi
    cmp <(curl -sf -X POST -d "$marker" -H "Host: $host" "$catalogue$path") \
        <(curl -sf -X POST -d "$marker" "$nginx$path") >&2 ||
        { echo "the two servers answer different bytes" >&2; exit 1; }
    ;;
movie-get)
    path=/game/1001.swf
    host=dla.quillmoor.localhost
    script=()
    load=(-t2 -c100)
    cmp <(curl -sf -H "Host: $host" "$catalogue$path") <(curl -sf "$nginx$path") >&2 ||
        { echo "the two servers answer different bytes" >&2; exit 1; }
    ;;
*)
    echo "unknown kind $kind" >&2
    exit 2
    ;;
esac

# Milliseconds of a wrk latency figure such as 101.00us, 1.40ms or 1.02s.
to_ms() {
    awk -v v="$1" 'BEGIN {
        n = v + 0
        if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n += 0; else if (v ~ /s$/) n *= 1000
        printf "%.3f", n }'
}

run() { # URL [HOST]: prints "RPS P50_MS P99_MS" of one run
    local url="$1" extra=()
    [ -n "${2:-}" ] && extra=(-H "Host: $2")
    local out
    out="$(wrk "${load[@]}" -d"${seconds}s" --latency "${script[@]}" "${extra[@]}" "$url")"
    if grep -q 'Non-2xx\|Socket errors' <<<"$out"; then
        echo "$out" >&2
        echo "errors in the run above" >&2
    fi
    local rps p50 p99
    rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
    p50="$(to_ms "$(awk '$1 == "50%" {print $2}' <<<"$out")")"
    p99="$(to_ms "$(awk '$1 == "99%" {print $2}' <<<"$out")")"
    echo "$rps $p50 $p99"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/q"
: >"$work/n"
for round in $(seq "$rounds"); do
    q="$(run "$catalogue$path" "$host")"
    n="$(run "$nginx$path")"
    echo "round $round: quillmoor $q, nginx $n (req/s, p50 ms, p99 ms)" >&2
    echo "$q" >>"$work/q"
    echo "$n" >>"$work/n"
done
col() { awk -v c="$2" '{print $c}' "$1" | median; }
echo "quillmoor $(col "$work/q" 1) $(col "$work/q" 2) $(col "$work/q" 3) nginx $(col "$work/n" 1) $(col "$work/n" 2) $(col "$work/n" 3)"

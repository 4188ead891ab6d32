#!/usr/bin/env bash
# Table row: movie GETs from a mirror host of the catalogue server on 100
# connections, against nginx serving the same file (medians of alternating
# wrk runs): requests per second and the 99th percentile of the latency.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
read -r _ qr _ q99 _ nr _ n99 < <("$here/server-bench.sh" "${1:-$here/../build}" movie-get | tail -n 1)
ratio="$(awk -v q="$qr" -v n="$nr" 'BEGIN { printf "%.2f", q / n }')"
printf '| catalogue server, movie GET, 100 connections | %.0f req/s, 99th percentile %.1f ms | nginx: %.0f req/s, %.1f ms | %s | ≥ 0.3 × nginx, p99 ≤ 50 ms |\n' \
    "$qr" "$q99" "$nr" "$n99" "$ratio"

#!/usr/bin/env bash
# Table row: the catalogue server answering the client's page POST (the
# 26-byte marker) on 10 kept-open connections, against nginx serving the
# same bytes as a static file (medians of alternating wrk runs).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
read -r _ qr _ _ _ nr _ _ < <("$here/server-bench.sh" "${1:-$here/../build}" page-post | tail -n 1)
ratio="$(awk -v q="$qr" -v n="$nr" 'BEGIN { printf "%.2f", q / n }')"
printf '| catalogue server, page POST, 10 kept-open connections | %.0f req/s | nginx, the same bytes as a static file: %.0f req/s | %s | ≥ 0.3 × nginx |\n' \
    "$qr" "$nr" "$ratio"

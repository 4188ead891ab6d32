#!/usr/bin/env bash
# Table row: the median time of one page POST (the 26-byte marker) on one
# kept-open connection to the catalogue server, against nginx serving the
# same bytes (medians of alternating wrk runs).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
read -r _ _ q50 _ _ _ n50 _ < <("$here/server-bench.sh" "${1:-$here/../build}" page-latency | tail -n 1)
ratio="$(awk -v q="$q50" -v n="$n50" 'BEGIN { printf "%.2f", q / n }')"
printf '| catalogue server, page POST latency, 1 kept-open connection | median %.3f ms | nginx: %.3f ms | %s | ≤ 5 ms |\n' \
    "$q50" "$n50" "$ratio"

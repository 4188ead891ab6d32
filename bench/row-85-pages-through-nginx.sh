#!/usr/bin/env bash
# Table row: page POSTs through nginx in front of the catalogue server against
# nginx serving the same bytes as a static file, 100 connections for 10 s
# each (see run-load-bench.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$("$here/run-load-bench.sh" "${1:-}" 10 100 | tee /dev/stderr)"
read -r nr np99 ne < <(awk '/^page POST, through nginx/ {print $(NF-3), $(NF-1), $NF}' <<<"$out")
read -r sr < <(awk '/^same bytes, nginx static/ {print $(NF-3)}' <<<"$out")
ratio="$(awk -v a="$nr" -v b="$sr" 'BEGIN { printf "%.2f", a / b }')"
echo "| page POSTs through nginx, 100 connections | ${nr} req/s, p99 ${np99} ms, ${ne} errors | static file ${sr} req/s | ${ratio} | ≥ 0.5, p99 ≤ 50 ms, 0 errors |"

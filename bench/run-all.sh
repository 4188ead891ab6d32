#!/usr/bin/env bash
# Prints the whole benchmark table (markdown) in one go: every bench/row-*.sh
# in name order, each printing one table row on its last line of standard
# output (its progress goes to standard error).
#
#   bench/run-all.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/. Run by hand on a quiet machine: the figures are
# medians of alternating runs, but other load still moves them.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(uname -n): $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), $(uname -sr)"
echo
echo "| What | Quillmoor | Baseline | Ratio | Goal |"
echo "|---|---|---|---|---|"
status=0
for row in "$root"/bench/row-*.sh; do
    [ -e "$row" ] || continue
    name="$(basename "$row" .sh)"
    if line="$("$row" "$build" | tail -n 1)" && [ -n "$line" ]; then
        echo "$line"
    else
        echo "| ${name#row-} | failed | | | |"
        status=1
    fi
done
exit "$status"

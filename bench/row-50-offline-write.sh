#!/usr/bin/env bash
# Table row: the offline pages of a 10,000-game library written (on the
# generator's worker thread, as the offline tab has them written) against
# reading every record once with `cat */config.ini`; medians of alternating
# runs. Also reports how long the calling (window) thread was held.
#
#   bench/row-50-offline-write.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-7}"
games=10000

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build" -j2 --target offline_bench >&2
work="$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$build/bench/offline_bench" make "$work/Quillmoor/" "$games" >&2
out="$("$build/bench/offline_bench" write "$work/Quillmoor/" "$runs" | tee /dev/stderr)"
write="$(awk '/^pages written:/ {print $3}' <<<"$out")"
read_="$(awk '/^cat config.ini:/ {print $3}' <<<"$out")"
ratio="$(awk '/^ratio:/ {print $2}' <<<"$out")"
blocked="$(awk '/^window thread blocked:/ {print $4}' <<<"$out")"
echo "| offline tab with 10,000 games: pages written | ${write} s, off the window thread (window held ${blocked} ms) | \`cat */config.ini\`: ${read_} s | ${ratio} | ≤ 1.5 × raw read, window never blocked |"

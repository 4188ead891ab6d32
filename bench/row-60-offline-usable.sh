#!/usr/bin/env bash
# Table row: the offline page of 5,000 games (one page of a 10,000-game
# library) loaded in a web view set up as the client's, from the start of
# the load to its end, against the same page without pictures; medians of
# alternating runs. The same page with every picture loaded up front (as the
# pages were before their pictures loaded on coming into view) is measured
# once for comparison, on standard error.
#
#   bench/row-60-offline-usable.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
games=10000

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build" -j2 --target offline_bench offline_page_bench >&2
work="$(mktemp -d "${TMPDIR:-/tmp}/quillmoor-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$build/bench/offline_bench" make "$work/Quillmoor/" "$games" >&2
"$build/bench/offline_bench" write "$work/Quillmoor/" 1 >&2
html="$work/Quillmoor/html"
page="$html/local_new.html"
entries="$(grep -o 'class="game"' "$page" | wc -l)"
echo "local_new.html lists $entries games" >&2
# The baseline: the same page without its pictures.
sed 's/<img [^>]*>//g' "$page" >"$html/local_new_nopictures.html"
# For comparison: every picture loaded with the page.
sed 's/ data-src=/ src=/g' "$page" >"$html/local_new_eager.html"

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
bench="$build/bench/offline_page_bench"
out="$("$bench" "$runs" "$page" "$html/local_new_nopictures.html" 2>/dev/null | tee /dev/stderr)"
usable="$(awk -v p="$page" '$1 == p {print $2}' <<<"$out")"
bare="$(awk -v p="$html/local_new_nopictures.html" '$1 == p {print $2}' <<<"$out")"
eager="$("$bench" 1 "$html/local_new_eager.html" 2>/dev/null | awk '{print $2}')"
echo "every picture up front: ${eager} s" >&2
ratio="$(awk -v a="$usable" -v b="$bare" 'BEGIN {printf "%.2f", a / b}')"
echo "| offline tab with 10,000 games: page usable (loaded) | ${usable} s (${entries} games; pictures up front: ${eager} s) | the same page without pictures: ${bare} s | ${ratio} | ≤ 1 s to a usable page |"

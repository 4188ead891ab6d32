#!/usr/bin/env bash
# Table row: total PSS of the process tree while a game plays (10 s after it
# started from the offline page), against a bare web view showing the same
# player page with the same movie; medians of alternating runs.
#   bench/row-30-memory-playing.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_build_bare
bench_start_display
bench_start_catalogue
movie="$bench_sample/game/1001.swf"
page="$bench_tmp/page"
bench_player_page "$page"
cp "$movie" "$page/movie.swf"
client=() clientn=() bare=() baren=()
for ((run = 1; run <= bench_runs; run++)); do
    cdp="$(bench_free_port)"
    bench_add_game "$bench_tmp/c$run" 1001 "$movie"
    bench_start "$bench_client" "$bench_tmp/c$run" "$cdp"
    bench_node loaded "$cdp" /left.html /tuijian.html /bang/0_bang.html >/dev/null
    bench_node play "$cdp" 1001 >/dev/null
    sleep 10
    read -r mib n < <(bench_pss "$bench_pid")
    bench_stop "$bench_pid"
    client+=("$mib") clientn+=("$n")

    bench_start "$bench_bare" "$bench_tmp/b$run" "$(bench_free_port)" "file://$page/player.html" \
        "qmLoad('movie.swf', 'showAll', 1, null)"
    sleep 12
    read -r mib n < <(bench_pss "$bench_pid")
    bench_stop "$bench_pid"
    bare+=("$mib") baren+=("$n")
    bench_log "run $run: quillmoor ${client[-1]} MiB (${clientn[-1]} processes), bare view ${bare[-1]} MiB (${baren[-1]})"
done
c="$(bench_median "${client[@]}")"
b="$(bench_median "${bare[@]}")"
echo "| PSS while a game plays | $c MiB, $(bench_median "${clientn[@]}") processes | bare view + the same player page and movie: $b MiB, $(bench_median "${baren[@]}") processes | $(bench_ratio "$c" "$b") | ≤ 1.05 × that baseline, and ≤ 450 MiB |"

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
for ((run = 1; run <= bench_runs; run++)); do
    cdp="$(bench_free_port)"
    bench_add_game "$bench_tmp/c$run" 1001 "$movie"
    bench_start "$bench_client" "$bench_tmp/c$run" "$cdp"
    bench_node loaded "$cdp" /left.html /tuijian.html /bang/0_bang.html >/dev/null
    bench_node play "$cdp" 1001 >/dev/null
    bench_measure client 10
    bench_start "$bench_bare" "$bench_tmp/b$run" "$(bench_free_port)" "file://$page/player.html" \
        "qmLoad('movie.swf', 'showAll', 1, null)"
    bench_measure bare 12
    bench_log_memory_run "$run"
done
bench_memory_row "PSS while a game plays" "bare view + the same player page and movie: " \
    "≤ 1.05 × that baseline, and ≤ 450 MiB"

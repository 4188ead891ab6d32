#!/usr/bin/env bash
# Table row: offline page click -> first frame of the second game, played
# right after the first (the offline page is shown once the first game shows
# its first frame, and the second game is clicked as soon as the page is
# there), against the same player page in a bare web view loading a second
# movie; medians of alternating runs. First frame: the first animation frame
# after which the player's canvas has a pixel that is not black.
#   bench/row-40-game-switch.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_build_bare
bench_start_display
bench_start_catalogue
page="$bench_tmp/page"
bench_player_page "$page"
cp "$bench_sample/game/1001.swf" "$page/first.swf"
cp "$bench_sample/game/1003.swf" "$page/second.swf"
client=() bare=()
for ((run = 1; run <= bench_runs; run++)); do
    cdp="$(bench_free_port)"
    bench_add_game "$bench_tmp/c$run" 1001 "$bench_sample/game/1001.swf"
    bench_add_game "$bench_tmp/c$run" 1003 "$bench_sample/game/1003.swf"
    bench_start "$bench_client" "$bench_tmp/c$run" "$cdp"
    bench_node loaded "$cdp" /left.html /tuijian.html /bang/0_bang.html >/dev/null
    client+=("$(bench_node switch "$cdp" 1001 1003)")
    bench_stop "$bench_pid"

    cdp="$(bench_free_port)"
    bench_start "$bench_bare" "$bench_tmp/b$run" "$cdp" "file://$page/player.html" \
        "qmLoad('first.swf', 'showAll', 1, null)"
    bare+=("$(bench_node bare-switch "$cdp" second.swf)")
    bench_stop "$bench_pid"
    bench_log "run $run: quillmoor ${client[-1]} ms, bare view ${bare[-1]} ms"
done
c="$(bench_median "${client[@]}")"
b="$(bench_median "${bare[@]}")"
echo "| offline page click → first frame, second game right after the first | $(awk -v v="$c" 'BEGIN { printf "%.2f s", v / 1000 }') | bare view, second movie in the same player page: $(awk -v v="$b" 'BEGIN { printf "%.2f s", v / 1000 }') | $(bench_ratio "$c" "$b") | ≤ 0.5 s and ≤ 1.2 × baseline |"

#!/usr/bin/env bash
# Table row: launch -> the three start pages loaded (left, main, side) against
# a bare web view loading the main page; medians of alternating runs, from the
# start of the program to the load event of the last page.
#   bench/row-10-startup.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_build_bare
bench_start_display
bench_start_catalogue
now_ms() { date +%s%3N; }
client=() bare=()
for ((run = 1; run <= bench_runs; run++)); do
    cdp="$(bench_free_port)"
    t0="$(now_ms)"
    bench_start "$bench_client" "$bench_tmp/c$run" "$cdp"
    done_ms="$(bench_node loaded "$cdp" /left.html /tuijian.html /bang/0_bang.html)"
    bench_stop "$bench_pid"
    client+=("$((done_ms - t0))")

    cdp="$(bench_free_port)"
    t0="$(now_ms)"
    bench_start "$bench_bare" "$bench_tmp/b$run" "$cdp" "$bench_web/tuijian.html"
    done_ms="$(bench_node loaded "$cdp" /tuijian.html)"
    bench_stop "$bench_pid"
    bare+=("$((done_ms - t0))")
    bench_log "run $run: quillmoor ${client[-1]} ms, bare view ${bare[-1]} ms"
done
c="$(bench_median "${client[@]}")"
b="$(bench_median "${bare[@]}")"
echo "| launch → the three start pages loaded | $(awk -v v="$c" 'BEGIN { printf "%.2f s", v / 1000 }') | bare view loading tuijian.html: $(awk -v v="$b" 'BEGIN { printf "%.2f s", v / 1000 }') | $(bench_ratio "$c" "$b") | ≤ 1.2 |"

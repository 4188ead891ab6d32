#!/usr/bin/env bash
# Table row: total PSS of the process tree 10 s after start, against a bare
# web view that loaded the main page; medians of alternating runs.
#   bench/row-20-memory-idle.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_build_bare
bench_start_display
bench_start_catalogue
client=() clientn=() bare=() baren=()
for ((run = 1; run <= bench_runs; run++)); do
    bench_start "$bench_client" "$bench_tmp/c$run" "$(bench_free_port)"
    sleep 10
    read -r mib n < <(bench_pss "$bench_pid")
    bench_stop "$bench_pid"
    client+=("$mib") clientn+=("$n")

    bench_start "$bench_bare" "$bench_tmp/b$run" "$(bench_free_port)" "$bench_web/tuijian.html"
    sleep 10
    read -r mib n < <(bench_pss "$bench_pid")
    bench_stop "$bench_pid"
    bare+=("$mib") baren+=("$n")
    bench_log "run $run: quillmoor ${client[-1]} MiB (${clientn[-1]} processes), bare view ${bare[-1]} MiB (${baren[-1]})"
done
c="$(bench_median "${client[@]}")"
b="$(bench_median "${bare[@]}")"
echo "| total PSS of the process tree 10 s after start | $c MiB, $(bench_median "${clientn[@]}") processes | bare view $b MiB, $(bench_median "${baren[@]}") processes | $(bench_ratio "$c" "$b") | ≤ 300 MiB |"

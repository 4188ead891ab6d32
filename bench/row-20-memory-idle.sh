#!/usr/bin/env bash
# Table row: total PSS of the process tree 10 s after start, against a bare
# web view that loaded the main page; medians of alternating runs.
#   bench/row-20-memory-idle.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_build_bare
bench_start_display
bench_start_catalogue
for ((run = 1; run <= bench_runs; run++)); do
    bench_start "$bench_client" "$bench_tmp/c$run" "$(bench_free_port)"
    bench_measure client 10
    bench_start "$bench_bare" "$bench_tmp/b$run" "$(bench_free_port)" "$bench_web/tuijian.html"
    bench_measure bare 10
    bench_log_memory_run "$run"
done
bench_memory_row "total PSS of the process tree 10 s after start" "bare view " "≤ 300 MiB"

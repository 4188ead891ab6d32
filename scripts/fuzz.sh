#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (libFuzzer, clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and fuzzes each for SECONDS
# (default 60), one after the other. A crash, a leak, an out-of-memory or a
# time-out fails the run; the input that caused it stays in
# build-fuzz/fuzz-artifacts/<target>/ (replay it with
# build-fuzz/fuzz/<target> <file>). The corpus grown by a run is kept in
# build-fuzz/fuzz-corpus/<target>/ for the next run.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${1:-60}"
shift || true
all=(link_router address ini_file mirror_list version_number movie_check generate_html catalogue_request)
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=("${all[@]}")

build="$root/build-fuzz"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_FUZZ=ON \
    "${launcher[@]}" >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" || exit 1

status=0
summary=()
for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts/$target"
    log="$build/fuzz-logs/$target.log"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    dict=()
    [ -f "fuzz/dict/$target.dict" ] && dict=("-dict=fuzz/dict/$target.dict")
    echo "fuzz: $target for ${seconds}s (log: $log)"
    # Stop at the first report; -malloc_limit_mb bounds any one allocation.
    ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "fuzz/corpus/$target" \
        >"$log" 2>&1
    rc=$?
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    last="$(grep -E '^#[0-9]+' "$log" | tail -1)"
    cov="$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*')"
    ft="$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*')"
    units="$(ls "$corpus" | wc -l)"
    if [ "$rc" -eq 0 ]; then
        verdict="clean"
    else
        status=1
        verdict="FAILED (exit $rc): $(grep -m1 -E 'ERROR: |fuzz check failed' "$log")"
        verdict="$verdict; reproducer: $(ls -t "$artifacts" | head -1 | sed "s|^|$artifacts/|")"
    fi
    summary+=("$(printf '%-18s runs %-10s cov %-6s ft %-6s corpus %-6s %s' "$target" "${runs:-?}" "${cov:-?}" \
        "${ft:-?}" "$units" "$verdict")")
    echo "${summary[-1]}"
done

echo
echo "fuzz summary (${seconds}s each):"
printf '%s\n' "${summary[@]}"
exit "$status"

#!/usr/bin/env bash
# Sets everything up, builds into build/ and runs every test with CTest; then
# builds the logic libraries and their unit tests with AddressSanitizer +
# UndefinedBehaviorSanitizer (build-asan/) and the threaded units with
# ThreadSanitizer (build-tsan/), and runs the fuzz targets once over their
# seed corpora (build-fuzz/, clang). Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

./scripts/setup.sh
jobs="$(nproc)"
# CI runs on the developers' machines: a compiler cache there makes the
# repeated builds of the sanitizer trees cheap.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
logic=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_LOGIC_ONLY=ON "${launcher[@]}")
# The units that run worker threads: the worker thread itself, the download
# task, the game download workflow, the version update and the mirror-list
# refresh.
threaded=(platform_ThreadTest net_ThreadDownloadTest net_MirrorListTest games_GameDownloadTest
    games_ServerConfigTest maint_VersionUpdateTest)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build build -j "$jobs"
cmake -S . -B build-asan "${logic[@]}" -DQUILLMOOR_SANITIZE=address,undefined
cmake --build build-asan -j "$jobs"
cmake -S . -B build-tsan "${logic[@]}" -DQUILLMOOR_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target "${threaded[@]}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_FUZZ=ON "${launcher[@]}"
cmake --build build-fuzz -j "$jobs"

status=0
# Unit and widget tests run in parallel; the end-to-end tests drive real
# windows with timing checks, so they run one at a time afterwards.
(cd build && ctest --output-on-failure -j "$jobs" -LE e2e "$@") || status=1
(cd build && ctest --output-on-failure -L e2e "$@") || status=1
(cd build-asan && ctest --output-on-failure -j "$jobs") || status=1
tsan_regex="^($(IFS='|'; echo "${threaded[*]}"))\$"
(cd build-tsan && ctest --output-on-failure -j "$jobs" -R "$tsan_regex") || status=1
(cd build-fuzz && ctest --output-on-failure -j "$jobs" -L fuzz) || status=1
exit "$status"

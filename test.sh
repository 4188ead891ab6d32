#!/usr/bin/env bash
# Sets everything up, builds into build/ and runs every test with CTest.
# Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
cd build
# Unit and widget tests run in parallel; the end-to-end tests drive real
# windows with timing checks, so they run one at a time afterwards.
status=0
ctest --output-on-failure -j "$(nproc)" -LE e2e "$@" || status=1
ctest --output-on-failure -L e2e "$@" || status=1
exit "$status"

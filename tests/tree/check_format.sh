#!/usr/bin/env bash
# Fails when a C++ source of the tree differs from what clang-format makes of
# it (.clang-format at the root); prints the places.
#
#   check_format.sh <source root> [clang-format program]
set -euo pipefail
root="$1"
tool="${2:-clang-format}"
cd "$root"
mapfile -d '' files < <(find platform storage net games maint res ui app catalogue tests bench fuzz \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z)
if [ "${#files[@]}" -eq 0 ]; then
    echo "no sources found under $root" >&2
    exit 2
fi
"$tool" --dry-run --Werror "${files[@]}"
echo "${#files[@]} files follow .clang-format"

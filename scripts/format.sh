#!/usr/bin/env bash
# Formats the tree's C++ sources with .clang-format, or checks that they are formatted.
#   scripts/format.sh          format every tracked .cpp and .h in place
#   scripts/format.sh --check  list the files that formatting would change and fail if there are any
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files '*.cpp' '*.h')

case "${1:-}" in
  "")
    "$format" --style=file -i "${files[@]}"
    ;;
  --check)
    unformatted=()
    for file in "${files[@]}"; do
      if ! "$format" --style=file --dry-run -Werror "$file" 2>/dev/null; then
        unformatted+=("$file")
      fi
    done
    if ((${#unformatted[@]})); then
      echo "format.sh: not formatted as .clang-format says (run scripts/format.sh):"
      printf '  %s\n' "${unformatted[@]}"
      exit 1
    fi
    ;;
  *)
    echo "usage: scripts/format.sh [--check]" >&2
    exit 1
    ;;
esac

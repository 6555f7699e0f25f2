#!/usr/bin/env bash
# Formats the tree's C++ sources with .clang-format, or checks that they are formatted.
#   scripts/format.sh          format every tracked .cpp and .h in place, and mark the tree as formatted
#   scripts/format.sh --check  list the files that formatting would change and fail if there are any
# The check holds once the tree has been formatted as a whole (the marker .clang-format-applied
# says so); until then it says so and passes, so that the tree is reformatted once, in a commit
# of its own, rather than file by file.
set -euo pipefail
cd "$(dirname "$0")/.."

marker=.clang-format-applied
format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(git ls-files '*.cpp' '*.h')

case "${1:-}" in
  "")
    "$format" --style=file -i "${files[@]}"
    echo "The sources are formatted with $("$format" --version)." > "$marker"
    ;;
  --check)
    if [ ! -f "$marker" ]; then
      echo "format.sh: the tree has not been formatted yet (no $marker): check skipped"
      exit 0
    fi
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

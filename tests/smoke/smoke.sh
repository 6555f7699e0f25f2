#!/usr/bin/env bash
# Starts the real viewer in a real X server and looks for its windows by title.
#   smoke.sh VIEWER                       the main window "Tremalux" and the about box " Tremalux"
#   smoke.sh VIEWER FILE.bin "CAPTION"    the viewer started with a file: the main window's caption
set -euo pipefail
viewer=$1
file=${2:-}
caption=${3:-Tremalux}
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  viewer=$0 file=$1 caption=$2
  if [ -n "$file" ]; then "$viewer" "$file" & else "$viewer" & fi
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  for _ in $(seq 600); do  # up to a minute: a loaded machine starts it slowly
    tree=$(xwininfo -root -tree 2>/dev/null || true)
    if grep -qF "\"$caption\": (" <<<"$tree" && grep -q "\" Tremalux\": (" <<<"$tree"; then
      echo "main window \"$caption\" and about box \" Tremalux\" are on screen"
      exit 0
    fi
    kill -0 $pid 2>/dev/null || { echo "the viewer exited early"; exit 1; }
    sleep 0.1
  done
  echo "windows not found:"; echo "$tree"
  exit 1
' "$viewer" "$file" "$caption"

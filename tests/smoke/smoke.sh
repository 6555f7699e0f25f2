#!/usr/bin/env bash
# Starts the real viewer in a real X server and looks for its two windows by title.
set -euo pipefail
viewer=$1
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$0" & pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  for _ in $(seq 100); do
    tree=$(xwininfo -root -tree 2>/dev/null || true)
    if grep -q "\"Tremalux\": (" <<<"$tree" && grep -q "\" Tremalux\": (" <<<"$tree"; then
      echo "main window \"Tremalux\" and about box \" Tremalux\" are on screen"
      exit 0
    fi
    kill -0 $pid 2>/dev/null || { echo "the viewer exited early"; exit 1; }
    sleep 0.1
  done
  echo "windows not found:"; echo "$tree"
  exit 1
' "$viewer"

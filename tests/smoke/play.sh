#!/usr/bin/env bash
# Plays the real viewer in a real X server as a person would: a click on the drawing, Space,
# a few steps go by in the caption, Space again, and the caption stays where it stopped.
#   play.sh VIEWER FILE.bin [SCREENSHOT.png]
set -euo pipefail
viewer=$1
file=$2
shot=${3:-}
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
export XDG_CONFIG_HOME=$settings  # the default speed, 5 steps a second
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  viewer=$0 file=$1 shot=$2
  "$viewer" "$file" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  caption() { xwininfo -root -tree 2>/dev/null | grep -o "\" K-Means showing ( [0-9]* / [0-9]* )\"" | head -1 | tr -d "\""; }
  step() { caption | sed -E "s/.*\( ([0-9]+) \/.*/\1/"; }
  for _ in $(seq 600); do  # up to a minute on a loaded machine
    [ -n "$(caption)" ] && break
    kill -0 $pid 2>/dev/null || { echo "the viewer exited early"; exit 1; }
    sleep 0.1
  done
  [ "$(step)" = 1 ] || { echo "the viewer did not open on clustering 1: $(caption)"; exit 1; }
  window=$(xdotool search --name " K-Means showing" | head -1)
  read -r x y < <(xwininfo -id "$window" | sed -nE "s/.*Absolute upper-left X: *([0-9-]+)/\1/p; s/.*Absolute upper-left Y: *([0-9-]+)/\1/p" | paste -sd " ")
  xdotool mousemove $((x + 40)) $((y + 620)) click 1  # the drawing, clear of the about box: the window takes the keyboard
  sleep 0.5
  xdotool key space
  for _ in $(seq 100); do
    [ "$(step)" -ge 4 ] && break
    sleep 0.05
  done
  [ "$(step)" -ge 4 ] || { echo "Space did not play: $(caption)"; exit 1; }
  xdotool key space
  sleep 0.3
  stopped=$(caption)
  sleep 1.2  # six steps at 5 a second, had it gone on
  [ "$(caption)" = "$stopped" ] || { echo "Space did not pause: $stopped, then $(caption)"; exit 1; }
  [ -z "$shot" ] || import -window root -crop "$(xwininfo -id "$window" | sed -nE "s/.*-geometry ([0-9]+x[0-9]+).*/\1/p")+$x+$y" +repage "$shot"
  echo "played from ( 1 / ... ) and paused at \"$stopped\""
' "$viewer" "$file" "$shot"

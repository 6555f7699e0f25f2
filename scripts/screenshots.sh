#!/usr/bin/env bash
# Remakes the README's screenshots of the real viewer under Xvfb (no window manager, so the
# windows have no frames): docs/main-window.png and docs/runs-window.png at 1x, and
# docs/about-box-3x.png and docs/buttons-3x.png with QT_SCALE_FACTOR=3. Needs a build in build/,
# and xvfb, xdotool, x11-utils (installed by the setup script) and imagemagick (not).
#   bash scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${SCREENSHOTS_UNDER_XVFB:-}" ]; then
  SCREENSHOTS_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 2600x2600x24" bash "$0" "$@"
fi

docs=$PWD/docs
viewer=$PWD/build/bin/tremalux
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
export XDG_CONFIG_HOME=$settings

# "W H X Y" of the first window whose title matches
geometry() {
  xwininfo -root -tree | grep -E "\"$1\"" | head -1 |
    sed -E 's/.* ([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+) .*/\1 \2 \3 \4/'
}
grab() {  # grab OUT W H X Y
  import -window root -crop "$2x$3+$4+$5" +repage "$1"
}

start() {  # start SCALE: the viewer on the twenty-blobs sample
  (cd samples && QT_SCALE_FACTOR=$1 "$viewer" twenty-blobs.bin >/dev/null 2>&1) &
  viewer_pid=$!
  sleep 4
}

start 1
read -r w h x y < <(geometry " K-Means showing.*")
grab "$docs/main-window.png" "$w" "$h" "$x" "$y"
read -r aw ah ax ay < <(geometry " Tremalux")
xdotool mousemove $((ax + 116)) $((ay + 248)) click 1  # the about box's OK
sleep 1
xdotool mousemove $((x + 300)) $((y + 300)) click 3    # the drawing's menu: Runs...
sleep 1
xdotool key Down Return
sleep 4
read -r rw rh rx ry < <(geometry "Runs of.*")
xdotool mousemove $((rx + 60)) $((ry + 120)) click 1   # the second run's row
# the main window beside the runs window, both at the top left
xdotool search --name "K-Means showing" windowmove $((rx + rw + 8)) "$ry"
sleep 1
grab "$docs/runs-window.png" $((rw + 8 + w)) $((rh > h ? rh : h)) "$rx" "$ry"
kill "$viewer_pid"

start 3
read -r w h x y < <(geometry " K-Means showing.*")
read -r aw ah ax ay < <(geometry " Tremalux")
grab "$docs/about-box-3x.png" "$aw" "$ah" "$ax" "$ay"
grab "$docs/buttons-3x.png" 700 180 "$x" "$y"
kill "$viewer_pid"

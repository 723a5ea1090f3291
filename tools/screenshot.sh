#!/usr/bin/env bash
# Runs the demo on a private Xvfb display and takes a PNG of that display.
#
#   tools/screenshot.sh [OUT.png] [SECONDS] [PROGRAM]
#
# OUT.png defaults to demo-screenshot.png, SECONDS (how long the demo runs
# before the picture) to 4, PROGRAM to build/bin/dorv. Needs xvfb and
# imagemagick (tools/bootstrap.sh installs both). Set GAME_PORT to show the
# ping to a running tools/testserver/gameserver.py.
set -euo pipefail

out=${1:-demo-screenshot.png}
wait_seconds=${2:-4}
here=$(cd "$(dirname "$0")/.." && pwd)
program=${3:-$here/build/bin/dorv}

# The inner script runs on the display xvfb-run opens; it stops the demo on
# every way out.
xvfb-run -a -s "-screen 0 960x640x24 -nolisten tcp" bash -c '
  set -eu
  program=$1 wait_seconds=$2 out=$3
  (cd "$(dirname "$program")" && exec "$program") >/dev/null 2>&1 &
  demo_pid=$!
  trap "kill $demo_pid 2>/dev/null; wait $demo_pid 2>/dev/null || true" EXIT
  sleep "$wait_seconds"
  if ! kill -0 "$demo_pid" 2>/dev/null; then
    echo "the demo ended before the picture was taken" >&2
    exit 1
  fi
  import -window root "$out"
' screenshot "$program" "$wait_seconds" "$out"
echo "$out"

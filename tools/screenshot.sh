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

display_no=$((90 + RANDOM % 100))
while [ -e "/tmp/.X${display_no}-lock" ]; do display_no=$((display_no + 1)); done
Xvfb ":$display_no" -screen 0 960x640x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
demo_pid=""
cleanup() {
  set +e
  if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null; wait "$demo_pid" 2>/dev/null; fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  demo_pid=""
}
trap cleanup EXIT

export DISPLAY=":$display_no"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
(cd "$(dirname "$program")" && exec "$program") >/dev/null 2>&1 &
demo_pid=$!
sleep "$wait_seconds"
if ! kill -0 "$demo_pid" 2>/dev/null; then
  echo "the demo ended before the picture was taken" >&2
  exit 1
fi
import -display "$DISPLAY" -window root "$out"
cleanup
trap - EXIT
echo "$out"

#!/usr/bin/env bash
# The whole program: start-up with 10,000 proxies to the tray icon shown and the menu ready,
# and its memory after start-up, against a bare Qt tray program with a 10,000-entry QMenu.
# Both run on a private X server (display :85) with a tray host; proxying is off, so the
# program should sit idle.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build-bench}
cmake --build "$BUILD_DIR" --target app_bench sample-config -j "${JOBS:-2}" >/dev/null
display=${TRAY_DISPLAY:-:85}
# Start-up is measured without a service, whatever the build names: nothing is downloaded.
export TOLLVANE_SERVICE_URL=
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/background.sh"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  if DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1; then break; fi
  sleep 0.1
done
DISPLAY="$display" trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 &
pids+=($!)
sleep 1
"$BUILD_DIR/tools/sample-config/sample-config" "$work/config.cfg" 0 10000
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$BUILD_DIR/bench/app/app_bench" "$work/config.cfg"

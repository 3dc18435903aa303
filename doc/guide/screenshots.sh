#!/usr/bin/env bash
# Takes the guide's pictures (doc/guide/images/) from the real programs of a
# build tree, on a desktop of their own: Xvfb with the openbox window manager,
# driven by xdotool, each window captured with ImageMagick's import. The
# programs run with a scratch home, so no register of yours is touched. Run
# it again whenever a window changes.
# Usage: doc/guide/screenshots.sh [BUILD_DIR]   (default: build)
# Needs: xvfb openbox xdotool imagemagick x11-utils (as root:
# apt-get install xvfb openbox xdotool imagemagick x11-utils)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
out=$here/images
mkdir -p "$out"
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

for n in $(seq 300 399); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || break
done
Xvfb ":$n" -screen 0 1366x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=:$n
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$scratch/openbox.log" 2>&1 &
pids+=($!)
sleep 1

export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/xdg
mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# Waits for a window whose title matches, and answers its id.
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) && [[ -n $id ]] && { echo "$id"; return; }
    sleep 0.2
  done
  echo "no window named '$1'" >&2
  exit 1
}
shot() { # WINDOW_ID NAME
  sleep 1
  import -window "$1" "$out/$2.png"
  echo "$out/$2.png"
}
start() {
  "$build/bin/$1" >"$scratch/$1.log" 2>&1 &
  pids+=($!)
}
stop_last() {
  local pid=${pids[-1]}
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset 'pids[-1]'
}

# Kalvaro: the splash, then the main window; F12 the accounts.
start Kalvaro
splash=$(window 'Kalvaro|كالفارو|')
sleep 2
xdotool mousemove --window "$splash" 200 150 click 1 || true
main=$(window 'Kalvaro')
xdotool windowactivate --sync "$main" || true
shot "$main" kalvaro-main
xdotool key F12
accounts=$(window 'محاسبة|حسابات')
shot "$accounts" kalvaro-accounts
stop_last

# Ruvelle: the login, the main window with a patient file, the restore window.
start Ruvelle
sleep 3
# The login box stands over the welcome window: the whole screen shows both.
shot root ruvelle-login
xdotool type --delay 80 1234
xdotool key Return
sleep 2
xdotool key F1
sleep 1
main=$(xdotool getactivewindow)
shot "$main" ruvelle-file
# The security menu ("أمان", the third from the right on a 1366 wide screen);
# its last entry is the restore.
xdotool key Escape
sleep 0.5
xdotool mousemove --window "$main" 1185 10 click 1
sleep 0.7
xdotool key Up Return
restore=$(window "إسترجاع")
shot "$restore" ruvelle-restore
stop_last

# Pelmora: its first page.
start Pelmora
page=$(window 'Pelmora')
shot "$page" pelmora-menu
stop_last

#!/usr/bin/env bash
# Runs on a fresh X display and session bus: starts PROGRAM, waits for its
# main window, asks the window to close as a user would, and expects the
# program to exit with status 0.
# Usage: start_and_close.sh PROGRAM CLOSE_WINDOW_HELPER
set -euo pipefail

program=$1
close_window=$2

# Reports go to descriptor 3 when the caller opened it, to keep them apart
# from the bus services' chatter; otherwise to standard output.
if ! { true >&3; } 2>/dev/null; then exec 3>&1; fi
report() { echo "$*" >&3; }
fail() { echo "FAIL: $*" >&3; exit 1; }

# No accessibility bus chatter on the test's console; X11 because Xvfb is it.
export GTK_A11Y=none NO_AT_BRIDGE=1 GDK_BACKEND=x11

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-window.XXXXXX")
app='' finder=''
cleanup() {
  [ -n "$finder" ] && kill "$finder" 2>/dev/null || true
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$program" & app=$!
# The search is bounded so a window that never shows fails the test
# instead of hanging it.
timeout 120 xdotool search --sync --onlyvisible --name '^Quorvane$' >"$work/windows" & finder=$!

# Whichever ends first: the window search, or the program (which then failed).
wait -n "$app" "$finder" || true
if ! kill -0 "$app" 2>/dev/null; then
  status=0; wait "$app" || status=$?
  app=''
  fail "$program exited with status $status before showing its window"
fi
wait "$finder" || { finder=''; fail "no window named Quorvane appeared"; }
finder=''

window=$(head -n 1 "$work/windows")
[ -n "$window" ] || fail "no window named Quorvane appeared"
name=$(xdotool getwindowname "$window")
[ "$name" = Quorvane ] || fail "window title is '$name'"
owner=$(xdotool getwindowpid "$window")
[ "$owner" = "$app" ] || fail "window belongs to process $owner, not $app"
report "window $window 'Quorvane' of process $app is shown"

"$close_window" "$window"
status=0; wait "$app" || status=$?
app=''
[ "$status" -eq 0 ] || fail "$program exited with status $status after its window was closed"
report "window closed; $program exited with status 0"

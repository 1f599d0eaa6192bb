#!/usr/bin/env bash
# run_under_display leaves nothing running: neither what a program leaves
# behind on purpose (a daemon of its own session, a child that ignores
# SIGTERM) when it ends normally, nor the whole run when the run itself is
# killed outright, the way CTest ends a test that ran out of time.
#   leftovers_test.sh
set -uo pipefail
here=$(dirname "$(realpath "$0")")
run_under_display=$here/run_under_display
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-leftovers-XXXXXX")
# Whatever this test finds alive at the end is ended here, so a failing run
# leaves nothing behind either.
trap 'while read -r pid; do kill -KILL "$pid" 2>/dev/null; done <"$work/pids"; rm -rf "$work"' EXIT
: >"$work/pids"

# A program that leaves two daemons, orphaned at once as daemons are, one in
# a session of its own and one that ignores SIGTERM, and writes their process
# ids down; then either ends or waits for ever.
cat >"$work/program" <<'EOF'
#!/usr/bin/env bash
( setsid sleep 3601 </dev/null >/dev/null 2>&1 & echo $! >>"$1" )
( bash -c 'trap "" TERM; exec sleep 3602' </dev/null >/dev/null 2>&1 & echo $! >>"$1" )
[ -n "${DISPLAY:-}" ] || exit 3
[ "$2" = end ] && exit 0
exec sleep 3603
EOF
chmod +x "$work/program"

# A process ended but not yet reaped (a zombie) counts as ended.
alive() {
  local pid
  while read -r pid; do
    [ -r "/proc/$pid/stat" ] && [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" != Z ] && echo "$pid"
  done <"$work/pids"
}
# Waits until none of the recorded processes is alive.
all_ended() {
  local tenths
  for tenths in $(seq 200); do
    [ -z "$(alive)" ] && return 0
    sleep 0.1
  done
  return 1
}

# 1. The program ends normally: the run ends its leftovers before it reports.
"$run_under_display" "$work/program" "$work/pids" end 2>"$work/stderr" || fail "the run failed: $(cat "$work/stderr")"
[ "$(wc -l <"$work/pids")" -eq 2 ] || fail "the program did not start both leftovers"
left=$(alive)
[ -z "$left" ] || fail "processes $left outlived a run that ended normally"
grep -q 'ending what the test left running' "$work/stderr" || fail "the run did not say what it ended"

# 2. The run is killed outright while the program still runs.
: >"$work/pids"
"$run_under_display" "$work/program" "$work/pids" wait >/dev/null 2>&1 &
run=$!
for tenths in $(seq 300); do
  [ "$(wc -l <"$work/pids")" -eq 2 ] && break
  sleep 0.1
done
[ "$(wc -l <"$work/pids")" -eq 2 ] || fail "the program did not start under the killed run"
# As CTest does: stop the run, kill its whole tree, leaves first.
kill -STOP "$run"
tree() { local child; for child in $(pgrep -P "$1"); do tree "$child"; done; echo "$1"; }
mapfile -t members < <(tree "$run")
kill -KILL "${members[@]}" 2>/dev/null
wait "$run" 2>/dev/null
all_ended || fail "processes $(alive) outlived a run that was killed"
echo "nothing outlived either run"

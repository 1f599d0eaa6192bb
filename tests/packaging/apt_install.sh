#!/usr/bin/env bash
# Installs the Debian package on this machine the way a user does, starts the
# installed program on its own X display, closes its window and removes the
# package again, checking that nothing of it is left. Needs root; exits 77
# (skipped) otherwise, and also when Quorvane is already installed here: that
# copy is the machine owner's, and the test neither replaces nor removes it.
# Usage: apt_install.sh DEB_DIR VERSION CLOSE_WINDOW_HELPER
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing a Debian package needs root; run the tests as root (CI does) to cover this"
  exit 77
fi

version=$2
deb=$(realpath "$1")/quorvane_${version}_$(dpkg --print-architecture).deb
close_window=$(realpath "$3")
here=$(dirname "$(realpath "$0")")

export DEBIAN_FRONTEND=noninteractive
fail() { echo "FAIL: $*" >&2; exit 1; }
is_installed() { dpkg-query -W -f='${db:Status-Abbrev}' quorvane 2>/dev/null | grep -q '^.i'; }
# Anything dpkg knows of the package, even files left after a removal.
is_known() { dpkg-query -W -f='${db:Status-Abbrev}' quorvane 2>/dev/null | grep -q '^.[^n]'; }
# Waits for the dpkg lock rather than failing when another apt run holds it.
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=300)
purge() { "${apt[@]}" remove --purge quorvane >/dev/null; }

# Test runs from other clones on this machine install and remove the same
# package; one at a time, so none takes another's install for the owner's.
mkdir -p /run/lock
exec 9>/run/lock/quorvane-apt-install-test.lock
flock -w 300 9 || fail "another test run held the install test's lock for 5 minutes"

if is_known; then
  echo "SKIPPED: quorvane $(dpkg-query -W -f='${Version} (${db:Status-Status})' quorvane) is already on this machine;" \
       "this test would replace and then remove it. Remove it (apt-get remove --purge quorvane) to run this test."
  exit 77
fi
trap 'if is_known; then purge; fi' EXIT

"${apt[@]}" install --no-install-recommends "$deb" >/dev/null
is_installed || fail "quorvane is not installed after apt-get install"
[ "$(dpkg-query -W -f='${Version}' quorvane)" = "$version" ] || fail "installed version is not $version"

installed_files=()
while IFS= read -r path; do
  [ -f "$path" ] && installed_files+=("$path")
done < <(dpkg -L quorvane)
printf 'installed %s\n' "${installed_files[@]}"
[[ " ${installed_files[*]} " == *" /usr/bin/quorvane "* ]] || fail "/usr/bin/quorvane is not in the package"
[ "$(command -v quorvane)" = /usr/bin/quorvane ] || fail "quorvane on PATH is not /usr/bin/quorvane"

# The session bus and the accessibility services it starts are chatty; their
# output is shown only when the run fails. The window check reports on
# descriptor 3, which stays on this test's output. The display, the bus and
# the program run as every GUI test's do, so none of them outlives the test.
run_log=$(mktemp "${TMPDIR:-/tmp}/quorvane-run.XXXXXX")
if ! "$here/../gtk/run_under_display" "$here/start_and_close.sh" /usr/bin/quorvane "$close_window" \
       3>&1 >"$run_log" 2>&1; then
  cat "$run_log" >&2
  rm -f "$run_log"
  fail "the installed program did not open and close its window cleanly"
fi
rm -f "$run_log"

# The lock keeps out only other runs of this test; anything else may still
# have removed the package meanwhile.
is_installed || fail "quorvane was removed by someone else while this test ran; run it again"
purge
is_installed && fail "quorvane is still installed after apt-get remove --purge"
if listed=$(dpkg -L quorvane 2>/dev/null) && [ -n "$listed" ]; then
  fail "dpkg still lists files of quorvane"
fi
for path in "${installed_files[@]}"; do
  [ ! -e "$path" ] || fail "$path is left after removal"
done
echo "installed, started, closed and removed quorvane $version; nothing left behind"

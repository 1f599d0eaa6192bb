#!/usr/bin/env bash
# Checks the built Debian package: its control fields, and that it carries
# exactly the installed tree under /usr and depends on the GTK 4 and
# WebKitGTK 6.0 runtime libraries found by dpkg-shlibdeps.
# Usage: deb_contents.sh DEB_DIR VERSION
set -euo pipefail

version=$2
here=$(dirname "$(realpath "$0")")
deb=$1/quorvane_${version}_$(dpkg --print-architecture).deb
app_id=org.quorvane.Quorvane

fail() { echo "FAIL: $*" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quorvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

depends=$(field Depends)
echo "Depends: $depends"
# Names are matched whole, so libgtk-4-1 does not pass for libgtk-4-10.
names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
for library in libgtk-4-1 libwebkitgtk-6.0-4; do
  grep -qx "$library" <<<"$names" || fail "Depends does not name $library"
done

expected=$(printf '%s\n' \
  ./usr/bin/quorvane \
  "./usr/share/applications/$app_id.desktop" \
  "./usr/share/icons/hicolor/32x32/apps/$app_id.png" \
  "./usr/share/icons/hicolor/64x64/apps/$app_id.png" \
  "./usr/share/icons/hicolor/128x128/apps/$app_id.png" \
  "./usr/share/icons/hicolor/256x256/apps/$app_id.png" \
  "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "./usr/share/metainfo/$app_id.metainfo.xml" \
  ./usr/share/doc/quorvane/copyright | LC_ALL=C sort)
listing=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | LC_ALL=C sort)
if [ "$files" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$files") >&2 || true
  fail "package files differ from the expected list (< expected, > packaged)"
fi
awk '$6 !~ /^\.\/usr\// { bad = 1; print "outside /usr: " $6 } END { exit bad }' <<<"$listing" >&2 ||
  fail "package has entries outside /usr"
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/quorvane$' <<<"$listing" ||
  fail "/usr/bin/quorvane is not an executable owned by root"

# Debian's tools read the copyright file from the package itself.
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-deb.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
grep -q '^-rw-r--r-- root/root .* \./usr/share/doc/quorvane/copyright$' <<<"$listing" ||
  fail "/usr/share/doc/quorvane/copyright is not a plain file readable by all"
bash "$here/copyright.sh" "$unpacked/usr/share/doc/quorvane/copyright" "$here/../../LICENSE" \
  "$unpacked/usr/share/metainfo/$app_id.metainfo.xml"

echo "$deb lists $(wc -l <<<"$files") files under /usr"

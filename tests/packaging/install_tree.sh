#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what a desktop finds
# there: the program, its desktop entry, its icons at their true sizes and its
# AppStream metainfo, all named after the application id and all accepted by
# the freedesktop validators.
# Usage: install_tree.sh BUILD_DIR VERSION
set -euo pipefail

build_dir=$1
version=$2
app_id=org.quorvane.Quorvane
here=$(dirname "$(realpath "$0")")

root=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-install.XXXXXX")
trap 'rm -rf "$root"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build_dir" --prefix /usr >/dev/null
prefix=$root/usr

expected=$(printf '%s\n' \
  bin/quorvane \
  "share/applications/$app_id.desktop" \
  "share/icons/hicolor/32x32/apps/$app_id.png" \
  "share/icons/hicolor/64x64/apps/$app_id.png" \
  "share/icons/hicolor/128x128/apps/$app_id.png" \
  "share/icons/hicolor/256x256/apps/$app_id.png" \
  "share/icons/hicolor/scalable/apps/$app_id.svg" \
  "share/metainfo/$app_id.metainfo.xml" \
  share/doc/quorvane/copyright | LC_ALL=C sort)
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  fail "installed files differ from the expected tree (< expected, > installed)"
fi
[ "$(cd "$root" && find . -mindepth 1 -maxdepth 1 -printf '%P\n')" = usr ] ||
  fail "something was installed outside the prefix"

[ -x "$prefix/bin/quorvane" ] || fail "bin/quorvane is not executable"

# Each PNG must really be the size of the theme folder it sits in.
for size in 32 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
    fail "$png is ${width}x${height}, expected ${size}x${size}"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" || fail "scalable icon is not SVG"

desktop=$prefix/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejected $app_id.desktop"

key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Name)" = Quorvane ] || fail "desktop entry Name is '$(key Name)'"
[ "$(key Icon)" = "$app_id" ] || fail "desktop entry Icon is '$(key Icon)'"
[ "$(key Categories)" = "Utility;" ] || fail "desktop entry Categories is '$(key Categories)'"
[ -n "$(key Comment)" ] || fail "desktop entry has no Comment"
exec_name=$(key Exec)
[ -x "$prefix/bin/${exec_name%% *}" ] || fail "desktop entry runs '$exec_name', which is not installed"

metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
strict=(--no-net --strict)
# The metainfo names its developer the way AppStream 1.0 (Debian 13) wants,
# with <developer>, which AppStream before 1.0 (0.16 on Debian 12) does not
# know yet and reports as an unknown tag. That validator is told to let
# unknown tags pass; the one that knows them checks them strictly. This goes
# when Debian 12 is no longer built for.
appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
if [ "${appstream_version%%.*}" -lt 1 ]; then strict+=(--override=unknown-tag=pedantic); fi
appstreamcli validate "${strict[@]}" "$metainfo" || fail "appstreamcli rejected the metainfo"
# The tree check also ties the metainfo to the installed desktop entry.
appstreamcli validate-tree "${strict[@]}" "$root" || fail "appstreamcli rejected the installed tree"
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" ||
  fail "metainfo has no dated release $version"
grep -q '<binary>quorvane</binary>' "$metainfo" || fail "metainfo does not provide the quorvane binary"
grep -q '<url type="homepage">https://' "$metainfo" || fail "metainfo has no homepage"
tr -d '\n' <"$metainfo" | grep -q '<developer id="[a-z0-9.]*">[[:space:]]*<name>[^<]' ||
  fail "metainfo names no developer"

bash "$here/copyright.sh" "$prefix/share/doc/quorvane/copyright" "$here/../../LICENSE" "$metainfo"

echo "install tree under $root/usr is complete and valid"

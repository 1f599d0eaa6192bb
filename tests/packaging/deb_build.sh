#!/usr/bin/env bash
# Builds the Debian package with CPack into OUT_DIR for the package checks
# that follow, and checks it has the name apt users are told to install.
# Usage: deb_build.sh CPACK_COMMAND CPACK_CONFIG OUT_DIR VERSION
set -euo pipefail

cpack=$1
config=$2
out_dir=$3
version=$4

rm -rf "$out_dir"
mkdir -p "$out_dir"
"$cpack" -G DEB --config "$config" -B "$out_dir"

deb=$out_dir/quorvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: CPack did not produce $deb" >&2; ls -l "$out_dir" >&2; exit 1; }
echo "built $deb"

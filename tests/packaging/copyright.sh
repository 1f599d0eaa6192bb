#!/usr/bin/env bash
# Checks the copyright file a package installs in /usr/share/doc/quorvane:
# Debian's machine-readable format (a header paragraph, a Files paragraph
# naming the holders and the licence, a License paragraph carrying its text),
# the holders and text exactly as LICENSE has them, and the same licence as
# the metainfo's project_license.
# Usage: copyright.sh COPYRIGHT LICENSE METAINFO
set -euo pipefail

copyright=$1
license=$2
metainfo=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file does not start with the format's Format line"
grep -q $'\t' "$copyright" && fail "the copyright file has a tab"
# A field line is "Name: value"; every other line of a paragraph continues
# the field above it and starts with exactly one space.
awk 'NF && !/^[A-Za-z-]+:( |$)/ && !/^ [^ ]/ && !/^ \.$/ { print "bad line " NR ": " $0; bad = 1 } END { exit bad }' \
  "$copyright" >&2 || fail "the copyright file has lines that are neither fields nor continuations"

# Paragraph N (from 1) of the file, and a field's first line in it.
paragraph() { awk -v want="$1" 'BEGIN { RS = "" } NR == want { print; exit }' "$copyright"; }
field() { sed -n "s/^$1: //p" <<<"$2" | head -n 1; }

header=$(paragraph 1)
files=$(paragraph 2)
text=$(paragraph 3)
[ -z "$(paragraph 4)" ] || fail "the copyright file has more than three paragraphs"
[ "$(field Upstream-Name "$header")" = Quorvane ] || fail "Upstream-Name is not Quorvane"
[ "$(field Files "$files")" = '*' ] || fail "the second paragraph is not 'Files: *'"

holders=$(sed -n 's/^Copyright (c) //p' "$license" | head -n 1)
[[ "$holders" == *" the Quorvane developers" ]] || fail "LICENSE does not name the Quorvane developers"
[ "$(field Copyright "$files")" = "$holders" ] || fail "Copyright is '$(field Copyright "$files")', LICENSE has '$holders'"

name=$(field License "$files")
[ "$name" = MIT ] || fail "Files paragraph's License is '$name', not MIT"
[ "$(head -n 1 "$license")" = "MIT License" ] || fail "LICENSE is not the MIT License"
[ "$(head -n 1 <<<"$text")" = "License: $name" ] || fail "the third paragraph is not 'License: $name'"
[ "$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' "$metainfo")" = "$name" ] ||
  fail "the metainfo's project_license is not $name"

# The licence text, indentation and "." lines undone, is LICENSE's below the
# copyright line.
shipped=$(tail -n +2 <<<"$text" | sed 's/^ //; s/^\.$//')
expected=$(sed '1,/^Copyright /d' "$license" | sed '/./,$!d')
if [ "$shipped" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$shipped") >&2 || true
  fail "the licence text differs from LICENSE (< LICENSE, > copyright file)"
fi
echo "$copyright: machine-readable, $name, $holders, text as in LICENSE"

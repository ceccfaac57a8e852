#!/usr/bin/env bash
# Every command's tab-separated output escapes a value the same way: a backslash as \\, a tab as
# \t, CR and LF as \r and \n, so a key's backslashes and a value's tabs cannot be mistaken for
# one another or for a column break, whichever command prints them.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-table-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }

mkdir -p "$T/root/A/B"
printf 'x' >"$T/root/A/B/f.txt"
kiv init >/dev/null
kiv populate D --path "$T/root" --yes >/dev/null
kiv doc set D/A/B/f.txt "$(printf 'Title=a\\b\tc')" >/dev/null
setfattr -n user.dublincore.title -v "$(printf 'a\\b\tc')" "$T/root/A/B/f.txt"

# The same title through three commands, and the key's backslash in the document list.
kiv doc show D/A/B/f.txt | grep -qxF 'Title	a\\b\tc'
kiv summary show "$T/root/A/B/f.txt" | grep -qxF 'Title	a\\b\tc'
kiv doc show D/A/B/f.txt | grep -qxF 'Parent folders	A'
mkdir -p "$T/root/A/B/C"
printf 'y' >"$T/root/A/B/C/g.txt"
kiv populate D --yes >/dev/null
kiv doc show D/A/B/C/g.txt | grep -qxF 'Parent folders	A\\B'

# JSON keeps the value as it is.
kiv --json doc show D/A/B/f.txt | grep -A1 -F '"Field": "Title",' | grep -qF '"Value": "a\\b\tc"'

#!/usr/bin/env bash
# kiv summary show prints a file's summary information, single-byte and wide strings alike.
set -euo pipefail
KIV="$1"
F="$KIV_FIXTURES/population"

diff <("$KIV" summary show "$F/summary_wide.doc") - <<'OUT'
Property	Value
Title	Übersicht 2024
Author	李伟
Comments	Line one\r\nLine two
Number of Pages	
OUT

out=$("$KIV" summary show "$F/summary_ansi.doc")
[ "$(sed -n 2p <<<"$out")" = "Title	Réunion budget" ]
[ "$(tail -n 1 <<<"$out")" = "\$00000020	odd one" ]

diff <("$KIV" --json summary show "$F/summary_wide.doc" | head -6) - <<OUT
{
  "file": "$F/summary_wide.doc",
  "properties": [
    {
      "name": "Title",
      "value": "Übersicht 2024"
OUT

# A compound file without summary information, and a file without attributes.
[ "$("$KIV" summary show "$F/no_summary.ole")" = "No summary information available" ]
[ "$("$KIV" summary show "$F/img_100x80.tif")" = "No summary information available" ]

# Missing and damaged files fail.
if "$KIV" summary show "$F/missing.doc" 2>/tmp/kiv-sum-err.$$; then exit 1; fi
grep -qx "kiv: File $F/missing.doc not available" /tmp/kiv-sum-err.$$
if "$KIV" summary show "$F/damaged.doc" 2>/tmp/kiv-sum-err.$$; then exit 1; fi
grep -q "^kiv: Cannot read summary information of $F/damaged.doc: " /tmp/kiv-sum-err.$$
rm -f /tmp/kiv-sum-err.$$

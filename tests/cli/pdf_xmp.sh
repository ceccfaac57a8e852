#!/usr/bin/env bash
# kiv pdf xmp prints the values the XMP packet of a PDF holds; bad files are told apart.
set -euo pipefail
KIV="$1"
F="$KIV_FIXTURES/population"

diff <("$KIV" pdf xmp "$F/xmp_basic.pdf") - <<'OUT'
Field	Value
Title	Annual report, Rapport annuel
Creator	"Anna Schmidt";"John Smith"
Description	"Figures of the year"
Subject	"finance";"2024"
Publisher	"Acme Ltd"
Keywords	budget, annual
OUT

diff <("$KIV" --json pdf xmp "$F/xmp_accented.pdf") - <<'OUT'
{
  "Title": "Réunion de clôture — Übersicht",
  "Creator": "\"José García\"",
  "Description": "",
  "Subject": "",
  "Publisher": "",
  "Keywords": "société, bâtiment"
}
OUT

# No packet, or one that is not XMP: empty values, a note on stderr, success.
out=$("$KIV" pdf xmp "$F/no_xmp.pdf" 2>/tmp/kiv-pdf-err.$$)
[ "$(sed -n 2p <<<"$out")" = "Title	" ]
grep -qx "kiv: No XMP metadata in $F/no_xmp.pdf" /tmp/kiv-pdf-err.$$
status=0; "$KIV" pdf xmp "$F/malformed_xmp.pdf" 2>/tmp/kiv-pdf-err.$$ >/dev/null || status=$?
[ "$status" = 3 ] || { echo "malformed packet: exit status $status"; exit 1; }
grep -q "^kiv: Error in XML document: " /tmp/kiv-pdf-err.$$

# Files that are no PDF fail with the reason.
for bad in truncated.pdf not_a_pdf.pdf missing.pdf; do
    if "$KIV" pdf xmp "$F/$bad" >/dev/null 2>/tmp/kiv-pdf-err.$$; then
        echo "expected failure for $bad"; exit 1
    fi
    grep -q "^kiv: Cannot read PDF file $F/$bad: " /tmp/kiv-pdf-err.$$
done

# A FIFO named like a PDF fails at once instead of waiting for a writer.
D=$(mktemp -d /tmp/kiv-pdf-fifo-XXXXXX)
mkfifo "$D/pipe.pdf"
status=0
timeout 20 "$KIV" pdf xmp "$D/pipe.pdf" >/dev/null 2>/tmp/kiv-pdf-err.$$ || status=$?
rm -rf "$D"
[ "$status" = 1 ] || { echo "FIFO: exit status $status"; exit 1; }
grep -qxF "kiv: Cannot read PDF file $D/pipe.pdf: not a regular file" /tmp/kiv-pdf-err.$$
rm -f /tmp/kiv-pdf-err.$$

#!/usr/bin/env bash
# kiv pdf stage prints what a PDF's metadata gives the document metadata editor; kiv pdf
# write-xmp writes a packet into a copy of a PDF, which pdf stage and pdf xmp then read back.
set -euo pipefail
KIV="$1"
F="$KIV_FIXTURES/population"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" "$@"; }
source "$(dirname "$0")/lib/fails_with.sh"

status_of() { # status_of COMMAND...: prints the exit status
    local s=0
    "$@" >"$T/out" 2>"$T/err" || s=$?
    echo "$s"
}

diff <(kiv pdf stage "$F/xmp_basic.pdf") - <<'OUT'
Field	Value	Qualifier
Pages	3	
Information Author	José	
Information Title	Quarterly figures	
Information Subject	Sales	
Information Keywords	q1 q2	
Title	Annual report	x-default
Title	Rapport annuel	fr
Creator	Anna Schmidt	
Creator	John Smith	
Description	Figures of the year	
Publisher	Acme Ltd	
Keywords	budget, annual	
OUT
diff <(kiv --json pdf stage "$F/xmp_structured_creator.pdf" | sed -n '/"Creators"/,/]/p') - <<'OUT'
  "Creators": [
    {
      "Value": "Jane",
      "Qualifier": "editor"
    },
    {
      "Value": "Bob",
      "Qualifier": ""
    }
  ],
OUT

# Bad packets: the stage is printed; a packet that does not parse finishes with problems.
[ "$(status_of kiv pdf stage "$F/not_xmp.pdf")" = 0 ]
grep -qx "kiv: The metadata is not an XMP packet" "$T/err"
[ "$(status_of kiv pdf stage "$F/malformed_xmp.pdf")" = 3 ]
grep -q "^kiv: Error in XML document: " "$T/err"
[ "$(status_of kiv pdf stage "$F/missing.pdf")" = 1 ]
grep -q "^kiv: Cannot read PDF file $F/missing.pdf: " "$T/err"
[ "$(status_of kiv pdf stage)" = 2 ]

# A round trip: write a packet with review attributes, read them back; the PDF's own values stay.
cp "$F/xmp_basic.pdf" "$T/doc.pdf"
printf '<wyn:metadata xmlns:wyn="http://ns.wynkiv.org/metadata/1.0/">\n  <Ref>K-7</Ref>\n</wyn:metadata>\n' >"$T/packet.xml"
kiv pdf write-xmp "$T/doc.pdf" - --status Checked --checked-by ann --doc-type Invoice <"$T/packet.xml"
cmp -n "$(stat -c %s "$F/xmp_basic.pdf")" "$F/xmp_basic.pdf" "$T/doc.pdf"
diff <(kiv --json pdf stage "$T/doc.pdf" | sed -n '/"Review"/,/}/p') - <<'OUT'
  "Review": {
    "Document type": "Invoice",
    "Checked by": "ann",
    "Date checked": "",
    "Description writer": "",
    "Status": "Checked"
  }
OUT
kiv pdf stage --packet "$T/doc.pdf" | grep -qF '<Ref> K-7'
diff <(kiv pdf xmp "$F/xmp_basic.pdf") <(kiv pdf xmp "$T/doc.pdf")

# Refusals leave the file as it was.
cp "$T/doc.pdf" "$T/before.pdf"
printf '<wyn:metadata><Ref>' >"$T/bad.xml"
[ "$(status_of kiv pdf write-xmp "$T/doc.pdf" "$T/bad.xml")" = 1 ]
grep -q "^kiv: Cannot write the XMP metadata of $T/doc.pdf: the packet is not well-formed XML: " "$T/err"
cmp "$T/before.pdf" "$T/doc.pdf"
fails_with "Cannot read PDF file $T/none.pdf: No such file or directory" pdf write-xmp "$T/none.pdf" "$T/packet.xml"
[ "$(status_of kiv pdf write-xmp "$T/doc.pdf")" = 2 ]

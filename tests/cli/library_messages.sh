#!/usr/bin/env bash
# The libraries under kiv never speak to the user directly: a damaged compound document, an XML
# text nested too deeply and a style sheet that recurses without end each end with kiv's own
# message, without the libraries' log lines, assertions or names of their options.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-libmsg-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
source "$(dirname "$0")/lib/fails_with.sh"

no_library_lines() {
    if grep -E -e 'GLib|libgsf|assertion|CRITICAL|WARNING|XML_PARSE_HUGE|xslt|--max' "$T/err"; then
        echo "library lines on stderr"
        exit 1
    fi
}

# A compound document whose allocation table points past its end: two fields of a good one
# changed (the number of table sectors and the second sector's index).
mkdir -p "$T/tree"
cp "$KIV_FIXTURES/population/summary_ansi.doc" "$T/tree/broken.doc"
printf '\x02' | dd of="$T/tree/broken.doc" bs=1 seek=44 conv=notrunc 2>/dev/null
printf '\x00\xff\x00\x00' | dd of="$T/tree/broken.doc" bs=1 seek=80 conv=notrunc 2>/dev/null
fails_with "Cannot read summary information of $T/tree/broken.doc: Inconsistent block allocation table" \
    summary show "$T/tree/broken.doc"
no_library_lines

# Population catalogues it without summary information and reports it.
kiv init >/dev/null
status=0
kiv populate D --path "$T/tree" --yes >"$T/out" 2>"$T/err" || status=$?
[ "$status" = 3 ] || { echo "populate: exit status $status, expected 3 (finished with problems)"; exit 1; }
grep -qxF "kiv: Cannot read summary information of $T/tree/broken.doc: Inconsistent block allocation table" "$T/err"
no_library_lines
kiv docs D | grep -q "broken.doc"

# An XML text nested deeper than the parser allows.
python3 -c "print('<a>' * 300 + '</a>' * 300)" >"$T/deep.xml"
if kiv meta definition "$T/deep.xml" >/dev/null 2>"$T/err"; then
    echo "no error for the deep XML"
    exit 1
fi
grep -qxF "kiv: Error in XML document" "$T/err"
grep -qxF "The XML is nested too deeply" "$T/err"
no_library_lines

# A style sheet whose template calls itself for ever.
cat >"$T/loop.xsl" <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:call-template name="loop"/></xsl:template>
<xsl:template name="loop">x<xsl:call-template name="loop"/></xsl:template>
</xsl:stylesheet>
XSL
echo '<r/>' >"$T/packet.xml"
fails_with "The style sheet stopped: its templates are nested too deeply (more than 3000 levels)" \
    meta transform "$T/packet.xml" "$T/loop.xsl"
no_library_lines
echo ok

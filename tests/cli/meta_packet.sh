#!/usr/bin/env bash
# kiv meta packet / fill / transform / eval / indent / prepare: form data to a stored packet, the
# packet back into the form and through the style sheet, and value templates.
set -euo pipefail
KIV="$1"
FIX="$KIV_FIXTURES/metadata"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

expect() {
    if ! cmp -s "$2" "$3"; then
        echo "FAIL: $1"; diff <(cat -A "$2") <(cat -A "$3") || true; exit 1
    fi
}

# Plain lines.
printf 'wyn:xsd=#wyn:xsd\nrootElement=wyn:metadata\nwyn:metadata/Address/Street=High Street\nwyn:metadata/Address/City=Leeds\nwyn:metadata/Notes=a\n' >"$tmp/lines.txt"
"$KIV" meta packet "$tmp/lines.txt" >"$tmp/packet.xml"
printf '<wyn:metadata xmlns:wyn="http://ns.wynkiv.org/metadata/1.0/">\r\n  <Address>\r\n    <Street> High Street\r\n    </Street>\r\n    <City> Leeds\r\n    </City>\r\n  </Address>\r\n  <Notes> a\r\n  </Notes>\r\n</wyn:metadata>\r\n' >"$tmp/packet.expected"
expect packet "$tmp/packet.expected" "$tmp/packet.xml"

# JSON form data: a memo with paragraphs becomes a CDATA section.
cat >"$tmp/data.json" <<'JSON'
["wyn:xsd=#wyn:xsd", "rootElement=wyn:metadata", "wyn:metadata/Notes=One\r\n\r\nTwo & three", "wyn:metadata/Born=2005-03-01"]
JSON
"$KIV" meta packet "$tmp/data.json" >"$tmp/memo.xml"
printf '<wyn:metadata xmlns:wyn="http://ns.wynkiv.org/metadata/1.0/">\r\n  <Notes>\r\n    <![CDATA[One<p>Two &amp; three]]>\r\n  </Notes>\r\n  <Born> 2005-03-01\r\n  </Born>\r\n</wyn:metadata>\r\n' >"$tmp/memo.expected"
expect memo "$tmp/memo.expected" "$tmp/memo.xml"

# Filling a generated form: values land in the controls, paragraphs become lines again.
"$KIV" meta form "$FIX/address_definition.xml" >"$tmp/form.htm"
"$KIV" meta fill "$tmp/packet.xml" "$tmp/form.htm" >"$tmp/filled.htm"
grep -q 'ID="wyn:metadata/Address/Street" Size="50" Value="High Street">' "$tmp/filled.htm"
"$KIV" meta fill "$tmp/memo.xml" "$tmp/form.htm" >"$tmp/filled2.htm"
tr '\r\n' '^~' <"$tmp/filled2.htm" | grep -q -F 'Rows="5">One^~^~Two &amp; three</TextArea>'

# Repeated controls of a hand-written form.
"$KIV" meta fill "$FIX/repeat_packet.xml" "$FIX/repeat_form.htm" >"$tmp/repeat.htm"
grep -q 'id="wyn:metadata/Author.R1" Value="Bob">' "$tmp/repeat.htm"
grep -q 'value="Large" Checked>' "$tmp/repeat.htm"

# The style sheet renders the packet as HTML with the date formatted.
printf '<xmpdata><Born type="Date" label="Born">\r\n</Born>\r\n</xmpdata>' >"$tmp/born.xml"
"$KIV" meta stylesheet --type Person "$tmp/born.xml" >"$tmp/born.xsl"
"$KIV" meta transform "$tmp/memo.xml" "$tmp/born.xsl" >"$tmp/born.html"
grep -q '<td>01-Mar-2005</td>' "$tmp/born.html"
grep -q '<H3>Person</H3>' "$tmp/born.html"

# Value templates.
printf '<wyn:metadata xmlns:wyn="http://ns.wynkiv.org/metadata/1.0/"><a>3</a><b>x</b><b>y</b></wyn:metadata>' >"$tmp/q.xml"
[ "$("$KIV" meta eval "$tmp/q.xml" '={//a}*2')" = "6" ]
[ "$("$KIV" meta eval "$tmp/q.xml" '{//a}-{//b}')" = '"3-x"' ]
[ "$("$KIV" meta eval "$tmp/q.xml" '{upper(wyn:metadata/b)}')" = '"X"' ]

# Layout and preparation byte for byte.
printf '<r><a x="1" y="2"/><b>t</b></r>' >"$tmp/r.xml"
"$KIV" meta indent "$tmp/r.xml" >"$tmp/r.out"
printf '<r>\r\n  <a x="1" y="2"/>\r\n  <b> t\r\n  </b>\r\n</r>\r\n' >"$tmp/r.expected"
expect indent "$tmp/r.expected" "$tmp/r.out"
"$KIV" meta prepare "$tmp/r.xml" >"$tmp/p.out"
printf '<r><a x="1" y="2"/>\r\n <b>t</b></r>\r\n ' >"$tmp/p.expected"
expect prepare "$tmp/p.expected" "$tmp/p.out"
echo ok

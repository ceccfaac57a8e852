#!/usr/bin/env bash
# kiv meta label / definition / form / stylesheet: element names, a definition written back as the
# editor's Save writes it, and the form generated from it, compared byte for byte.
set -euo pipefail
KIV="$1"
FIX="$KIV_FIXTURES/metadata"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

expect() { # expect NAME FILE-WITH-EXPECTED FILE-WITH-ACTUAL
    if ! cmp -s "$2" "$3"; then
        echo "FAIL: $1"; diff <(cat -A "$2") <(cat -A "$3") || true; exit 1
    fi
}

[ "$("$KIV" meta label 'Date of birth (dd/mm)')" = "DateOfBirth" ]
[ "$("$KIV" meta label 'Name/Title')" = "NameOrTitle" ]
[ "$("$KIV" meta label '2nd name')" = "_2ndName" ]
[ "$("$KIV" --json meta label 'E-mail address')" = '"EMailAddress"' ]

"$KIV" meta definition "$FIX/colour_definition.xml" >"$tmp/def.out"
printf '<xmpdata><Address type="Header" label="Address">\r\n<Street type="EditBox" label="Street">\r\n</Street>\r\n</Address>\r\n<Colour type="Picklist" label="Colour">\r\n<Enumeration><Item value="Red"/><Item value="Blue"/></Enumeration></Colour>\r\n</xmpdata>' >"$tmp/def.expected"
expect definition "$tmp/def.expected" "$tmp/def.out"

"$KIV" meta form --type Place "$FIX/address_definition.xml" >"$tmp/form.out"
{
    printf '<FORM NAME="wynxForm" Method="Post"><INPUT UNSELECTABLE="on" Type="Hidden" NAME="wyn:xsd" Value="#wyn:xsd">\r\n'
    printf '<INPUT UNSELECTABLE="on" Type="Hidden" NAME="rootElement" Value="wyn:metadata">\r\n'
    printf '<Table cellspacing="3" align="center">\r\n<Caption>Place</Caption>'
    printf '<tr>\r\n<td colspan="2">Address</td>\r\n</tr>'
    printf '<tr>\r\n<td colspan="1">&nbsp;</td><td>Street</td>\r\n<td><INPUT type="Text" Name="wyn:metadata/Address/Street" ID="wyn:metadata/Address/Street" Size="50">\r\n</td>\r\n</tr>'
    printf '<tr>\r\n<td colspan="1">&nbsp;</td><td>City</td>\r\n<td><INPUT type="Text" Name="wyn:metadata/Address/City" ID="wyn:metadata/Address/City" Size="50">\r\n</td>\r\n</tr>'
    printf '<tr>\r\n<td colspan="3">Notes:<br><TextArea Name="wyn:metadata/Notes" ID="wyn:metadata/Notes" Cols="50" Rows="5"></TextArea>\r\n</td>\r\n</tr>'
    printf '</Table></Form>'
} >"$tmp/form.expected"
expect form "$tmp/form.expected" "$tmp/form.out"

# The definition can come from stdin; the style sheet formats dates and names the type.
"$KIV" meta stylesheet --type Place - <"$FIX/address_definition.xml" >"$tmp/sheet.xsl"
grep -q '<xsl:value-of select="wyn:metadata/Address/Street"/>' "$tmp/sheet.xsl"
grep -q '<xsl:text>Place</xsl:text>' "$tmp/sheet.xsl"
echo ok

#!/usr/bin/env bash
# kiv types: adding a type stores its definition with the generated form and style sheet (the
# same texts kiv meta makes), fills UserID and Date, and set/show/remove work on one kind only.
set -euo pipefail
KIV="$1"
FIX="$KIV_FIXTURES/metadata"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
k() { "$KIV" --catalogue "$tmp/cat" "$@"; }
same() { # same NAME EXPECTED-FILE ACTUAL-FILE
    cmp -s "$2" "$3" || { echo "FAIL: $1"; diff <(cat -A "$2") <(cat -A "$3") | head -20; exit 1; }
}

k init >/dev/null
"$KIV" meta definition "$FIX/address_definition.xml" >"$tmp/def"
"$KIV" meta form --type Project "$FIX/address_definition.xml" >"$tmp/form"
"$KIV" meta stylesheet --type Project "$FIX/address_definition.xml" >"$tmp/xsl"

# The stored texts are those of the definition editor's Save; UserID and Date are filled.
k types add folder Project --description "A project" --definition "$FIX/address_definition.xml"
row=$(k types list folder | sed -n 2p)
IFS=$'\t' read -r name desc user date <<<"$row"
[ "$name" = "Project" ] && [ "$desc" = "A project" ] && [ -n "$user" ] && [ "$date" = "$(date +%F)" ] ||
    { echo "FAIL: list row: $row"; exit 1; }
k types show folder Project --field definition >"$tmp/def.out"
same definition "$tmp/def" "$tmp/def.out"
k types show folder project --field form >"$tmp/form.out"
same form "$tmp/form" "$tmp/form.out"
k types show folder Project --field stylesheet >"$tmp/xsl.out"
same stylesheet "$tmp/xsl" "$tmp/xsl.out"

# A hand-edited form replaces that field only; a new definition replaces all three; editing
# keeps the creator and the date.
printf '<form>hand made</form>' >"$tmp/hand.htm"
k types set folder Project --form "$tmp/hand.htm"
k types show folder Project --field form >"$tmp/hand.out"
same "hand-made form" "$tmp/hand.htm" "$tmp/hand.out"
k types set folder Project --definition "$FIX/colour_definition.xml"
k types show folder Project --field form >"$tmp/form2.out"
"$KIV" meta form --type Project "$FIX/colour_definition.xml" >"$tmp/form2"
same "regenerated form" "$tmp/form2" "$tmp/form2.out"
[ "$(k types list folder | sed -n 2p)" = "$row" ] || { echo "FAIL: edit changed the row"; exit 1; }

# Failures: a definition that does not parse, an unknown type.
printf '<xmpdata><A type="EditBox" label="A"></xmpdata>' >"$tmp/bad.xml"
if k types add folder Broken --definition "$tmp/bad.xml" 2>"$tmp/err"; then echo "FAIL: broken definition"; exit 1; fi
grep -q "Error in XML document" "$tmp/err"

# Kinds are separate tables.
k types add document Invoice
k types remove folder Project
[ "$(k types list document | cut -f1)" = "$(printf 'DocumentType\nInvoice')" ]
[ "$(k types list folder)" = "$(printf 'FolderType\tDescription\tUserID\tDate')" ]
if k types remove folder Project 2>"$tmp/err"; then echo "FAIL: removed twice"; exit 1; fi
grep -q "Folder type Project not found" "$tmp/err"
echo ok

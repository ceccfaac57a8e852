#!/usr/bin/env bash
# kiv criteria, kiv search --explain and the refusals of typed criteria: the statements printed
# for the search dialogs' examples, and bad criteria refused before anything runs.
set -euo pipefail
KIV="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
k() { "$KIV" --catalogue "$tmp/cat" "$@"; }
expect() { # expect NAME EXPECTED ACTUAL
    [ "$2" = "$3" ] || { echo "FAIL: $1"; echo "expected: $2"; echo "actual:   $3"; exit 1; }
}

# Criteria of the choosers.
expect "date range" ">='2005-01-01',<='2005-01-31'" "$("$KIV" criteria date 2005-01-01 2005-01-31)"
expect "past week" ">='2005-08-21',<='2005-08-28'" "$("$KIV" criteria date week --today 2005-08-28)"
expect "past month" ">='2005-07-29',<='2005-08-28'" "$("$KIV" criteria date month --today 2005-08-28)"
expect "past year, leap day" ">='2007-03-02',<='2008-03-01'" "$("$KIV" criteria date year --today 2008-03-01)"
expect "lt100k" "<=102400" "$("$KIV" criteria size lt100k)"
expect "lt1m" "<=1024000" "$("$KIV" criteria size lt1m)"
expect "gt1m" ">1024000" "$("$KIV" criteria size gt1m)"
expect "at least" ">102400" "$("$KIV" criteria size atleast 100)"
expect "at most" "<=102400" "$("$KIV" criteria size atmost 100)"
expect "64-bit" ">102399998976" "$("$KIV" criteria size atleast 99999999)"
if "$KIV" criteria size atleast 100000000 2>"$tmp/err"; then echo "FAIL: size beyond the field"; exit 1; fi
if "$KIV" criteria date 2005-02-30 2005-03-01 2>"$tmp/err"; then echo "FAIL: no such day"; exit 1; fi

k init >/dev/null

# Statements, with the criteria of the size and date choosers pasted in.
expect "document statement" \
    "Select * from Documents where TEXTSEARCH(\"say \"\"hi\"\"\" in \"Title\") and Filedate >='2005-01-01' and Filedate <='2005-01-31' and \"File size\"<=102400" \
    "$(k search documents --title 'say "hi"' --date "$("$KIV" criteria date 2005-01-01 2005-01-31)" \
        --size "$("$KIV" criteria size lt100k)" --explain)"
expect "folder statement" \
    "Select * from Folders where \"DriveMap\"=\"D1\" and \"Parent folders\"=\"A\\B\" and \"Owner\"=\"anna\" and TEXTSEARCH(\"annual report\" in \"Description\")" \
    "$(k search folders --drive D1 --parent A/B --owner anna --description $'  annual\n   report ' --explain)"
expect "folder xmp" \
    "Select * from Folders where TEXTSEARCH(\"Acme,True\" in \"Xmp Data\")" \
    "$(k search folders --xmp wyn:metadata/Client=Acme --xmp wyn:metadata/Done=True --explain)"
expect "document full text" \
    "Select Distinct \"DriveMap\", \"Parent folders\", \"Folder\", \"File Name\", \"Title\", \"Filedate\", \"File size\", \"Subject\", \"Category\" from Documents where TEXTSEARCH(\"tax\" in Title) or TEXTSEARCH(\"tax\" in \"File name\") or TEXTSEARCH(\"tax\" in \"Subject\") or TEXTSEARCH(\"tax\" in \"Description\") or TEXTSEARCH(\"tax\" in \"Keywords\") or TEXTSEARCH(\"tax\" in \"XMP data\")" \
    "$(k search documents --text tax --explain)"

# Refusals, with the reason.
if k search documents --size '<=1 or 1=1' 2>"$tmp/err"; then echo "FAIL: SQL as size"; exit 1; fi
grep -q 'The size criterion "<=1 or 1=1" is not valid: expected an operator' "$tmp/err"
if k search folders --date ">='2005-01-01' or 1=1" 2>"$tmp/err"; then echo "FAIL: SQL as date"; exit 1; fi
grep -q "is not valid: expected an operator" "$tmp/err"
if k search documents 2>"$tmp/err"; then echo "FAIL: no criterion"; exit 1; fi
grep -qx "kiv: No search condition specified" "$tmp/err"
if k search documents --text x --title y 2>"$tmp/err"; then echo "FAIL: both modes"; exit 1; fi
if k search folders --owner anna --xmp 'wyn:metadata/[=x' 2>"$tmp/err"; then echo "FAIL: bad field path"; exit 1; fi
grep -q 'not a valid XPath expression' "$tmp/err"

# An empty catalogue: the header, and the message on stderr.
expect "empty result" "$(printf 'Drive\tFolder\tName\tTitle\tFile date\tTime\tSize')" \
    "$(k search documents --text tax 2>"$tmp/err")"
grep -qx "kiv: No results returned" "$tmp/err"
expect "csv header" "$(printf 'Drive,Parent folders,Folder,Title,Date,Time\r')" "$(k search folders --owner x --format csv 2>/dev/null)"
out=$(k report status checked 2>"$tmp/err") || { echo "FAIL: empty status report"; exit 1; }
[ -z "$out" ] || { echo "FAIL: a status report without records"; exit 1; }
grep -qx "kiv: No records to print" "$tmp/err"
echo ok

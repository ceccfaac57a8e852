#!/usr/bin/env bash
# kiv settings, kiv log, kiv words and kiv match: exact output.
set -euo pipefail
KIV="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
C="$T/cat"
k() { "$KIV" --catalogue "$C" "$@"; }
expect() {
    if [[ "$2" != "$3" ]]; then
        echo "FAIL: $1"; diff <(echo "$2") <(echo "$3") || true; exit 1
    fi
}
k init >/dev/null

expect "settings show" "Setting	Value
PdfViewer	false
RetrieveXmp	false
SingleClick	false
DeleteAfterImport	false
ShowSubFolders	false
RandomColors	true
UseThumbNails	false
BrightnessFactor	6
PollingInterval	5
ThumbnailSize	150
DocTypeShow	false
TitleShow	true
SizeShow	true
FileDateShow	true
TimeShow	true
StatusShow	false
StickyHeaders	true
PrintScale	1
TopMargin	20
LeftMargin	20
RightMargin	20
BottomMargin	20" "$(k settings show)"
k settings set pollinginterval 30
k settings set SingleClick TRUE
k settings set PrintScale 1.1
expect "changed keys" "Singleclick=true
PollingInterval=30
PrintScale=-1717986918.1072798105" "$(grep -E '^(Singleclick|PollingInterval|PrintScale)=' "$C/wynkiv.ini")"
expect "ini head" ";Automatically generated file. DO NOT MODIFY!!!

[General]" "$(head -3 "$C/wynkiv.ini")"
grep -Eq '^TablePassword=[0-9a-f]{64}$' "$C/wynkiv.ini"
! k settings show | grep -qi password
err=$(k settings set TitleShow maybe 2>&1) && exit 1
expect "bad flag" "kiv: TitleShow takes true or false, not 'maybe'" "$err"
err=$(k settings set TablePassword x 2>&1) && exit 1
expect "password" "kiv: TablePassword cannot be changed: it opens the users table" "$err"
# A garbage line is reported and kept.
echo "not a setting" >> "$C/wynkiv.ini"
err=$(k settings set ThumbnailSize 200 2>&1 >/dev/null)
[[ "$err" == *"is not a setting and was left as it is: not a setting"* ]]
grep -qx "not a setting" "$C/wynkiv.ini"
grep -qx "ThumbnailSize=200" "$C/wynkiv.ini"

# Activity log
expect "empty log list" "File" "$(k log list)"
k log append "First entry"
k log append "Second entry"
f="activity$(date +%Y%m%d).log"
expect "log list" "File
$f" "$(k log list)"
out=$(k log show "$f")
[[ "$out" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}:\ First\ entry$'\r'$'\n'[0-9-]{10}\ [0-9:]{8}:\ Second\ entry$ ]]
[[ $(tail -c 1 "$C/logs/$f" | od -An -c | tr -d ' ') == "y" ]] # no line end after the last entry
err=$(k log show ../wynkiv.ini 2>&1) && exit 1
expect "log outside" "kiv: '../wynkiv.ini' is not the name of an activity log file" "$err"

# Word rules
expect "words" "annual
report
e
mail
dont
café
obriens
no
obrien" "$(k words "The Annual REPORT of the e-mail: don't, Café; O'Brien's? no: O'Brien")"
expect "words json" '[
  "x",
  "ray"
]' "$(k --json words "X-ray")"
m() { "$KIV" match "$@"; }
expect "match prefix" true "$(m 'report*' 'Reports 2005')"
expect "match prefix no" false "$(m 'report*' 'Annual')"
expect "match stop word" true "$(m 'the annual' 'Annual report')"
expect "match stop words only" true "$(m 'the of' 'anything')"
expect "match hyphen" true "$(m 'e-mail' 'mail to e')"
expect "match unindexed column" true "$(m --column Status 'chec*' 'Checked')"
expect "match unindexed column no" false "$(m --column Status 'checked' 'Unchecked')"

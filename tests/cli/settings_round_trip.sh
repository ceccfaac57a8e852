#!/usr/bin/env bash
# kiv settings set and show: every key set to a value that differs from its default and from the
# other keys comes back under its own name.
set -euo pipefail
KIV="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
C="$T/cat"
k() { "$KIV" --catalogue "$C" "$@"; }
k init >/dev/null

values="PdfViewer	true
RetrieveXmp	true
SingleClick	true
DeleteAfterImport	true
ShowSubFolders	true
RandomColors	false
UseThumbNails	true
BrightnessFactor	3
PollingInterval	17
ThumbnailSize	90
DocTypeShow	true
TitleShow	false
SizeShow	false
FileDateShow	false
TimeShow	false
StatusShow	true
StickyHeaders	false
PrintScale	1.75
TopMargin	11
LeftMargin	12
RightMargin	13
BottomMargin	14"

while IFS=$'\t' read -r key value; do
    k settings set "$key" "$value" >/dev/null
done <<<"$values"

shown=$(k settings show | tail -n +2)
if [[ "$shown" != "$values" ]]; then
    echo "FAIL: settings round trip"
    diff <(echo "$values") <(echo "$shown") || true
    exit 1
fi
grep -qx "RightMargin=13" "$C/wynkiv.ini"
grep -qx "LeftMargin=12" "$C/wynkiv.ini"

#!/usr/bin/env bash
# kiv populate fills the catalogue from a drive map's tree; folders, docs, folder and doc show
# what it holds; a second run over the same tree changes nothing.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-populate-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }

mkdir -p "$T/tree/Reports/2024" "$T/tree/Reports2" "$T/tree/~tmp"
printf 'abc' >"$T/tree/Reports/2024/q1.txt"
printf 'hello' >"$T/tree/Reports/summary.pdf"
printf 'x' >"$T/tree/Reports2/other.txt"
printf 'x' >"$T/tree/~tmp/skip.txt"
printf 'x' >"$T/tree/drop.TMP"
printf 'x' >"$T/tree/a=b, \"c\".txt"
touch -d '2024-01-02 15:04:05' "$T/tree/Reports/2024/q1.txt" "$T/tree/Reports/summary.pdf" \
    "$T/tree/Reports2/other.txt" "$T/tree/a=b, \"c\".txt"
cp "$KIV_FIXTURES/population/xmp_basic.pdf" "$T/tree/Reports/annual.pdf"
touch -d '2024-02-03 04:05:06' "$T/tree/Reports/annual.pdf"

kiv init >/dev/null
kiv exclude add .tmp >/dev/null

# The OK checks of the run, with their messages.
source "$(dirname "$0")/lib/fails_with.sh"
fails_with "Folder path must be specified" populate D
fails_with "Folder path does not exists" populate D --path "$T/missing"
fails_with '"Add drive mapping to the database?" cannot be asked without a terminal: answer it with --yes' \
    populate D --path "$T/tree"
[ "$(kiv drivemap list | wc -l)" = 1 ]

diff <(kiv populate D --path "$T/tree" --xmp --yes) - <<'OUT'
Folders added	Documents added	Documents refreshed	Documents unchanged	Thumbnails stored	Skipped	Errors	Files read
4	5	0	0	0	2	0	2
OUT

diff <(kiv populate D) - <<'OUT'
Folders added	Documents added	Documents refreshed	Documents unchanged	Thumbnails stored	Skipped	Errors	Files read
0	0	0	5	0	2	0	0
OUT

# An existing drive map keeps its paths.
fails_with "Drive map D has the path $T/tree; change its paths with kiv drivemap edit" \
    populate D --path "$T/elsewhere"

diff <(kiv folders) - <<'OUT'
DriveMap
D
OUT
diff <(kiv folders D) - <<'OUT'
Folder
Reports
Reports2
OUT
diff <(kiv folders D Reports) - <<'OUT'
Folder
2024
OUT

SIZE=$(stat -c %s "$T/tree/Reports/annual.pdf")
diff <(kiv docs D Reports --subfolders) - <<OUT
Sub-folders	File name	Doc type	Title	File date	Time	Size	Status
	annual.pdf		Annual report, Rapport annuel	2024-02-03	04:05:06 am	$SIZE	
	summary.pdf			2024-01-02	03:04:05 pm	5	
2024	q1.txt			2024-01-02	03:04:05 pm	3	
OUT
diff <(kiv docs D) - <<'OUT'
Sub-folders	File name	Doc type	Title	File date	Time	Size	Status
	a=b, "c".txt			2024-01-02	03:04:05 pm	1	
OUT

# Fields by their names; a new File name renames the file too. Keys use "/" or "\".
kiv doc set 'D\Reports\2024\q1.txt' Status=Checked "Checked by=ANN" "Date checked=2024-03-04" "File name=q1-final.txt"
[ -f "$T/tree/Reports/2024/q1-final.txt" ] && [ ! -e "$T/tree/Reports/2024/q1.txt" ]
diff <(kiv doc show D/Reports/2024/q1-final.txt | grep -E '^(Parent folders|Folder|File name|Filedate|Checked by|Date checked|Status)	') - <<'OUT'
Parent folders	Reports
Folder	2024
File name	q1-final.txt
Filedate	2024-01-02 15:04:05
Checked by	ANN
Date checked	2024-03-04 00:00:00
Status	Checked
OUT
fails_with "Field 'Folder' is part of the key and cannot be set here" doc set D/Reports/2024/q1-final.txt Folder=X
fails_with "Table Documents has no field 'Colour'" doc set D/Reports/2024/q1-final.txt Colour=red
fails_with "Field 'File size' needs a whole number: '12kB'" doc set D/Reports/2024/q1-final.txt "File size=12kB"

kiv folder set D/Reports "Folder Title=Annual reports" Owner=ANN
diff <(kiv folder show D/Reports | grep -E '^(DriveMap|Parent folders|Folder|Folder Title|Owner)	') - <<'OUT'
DriveMap	D
Parent folders	
Folder	Reports
Folder Title	Annual reports
Owner	ANN
OUT

# Re-populating a sub-folder keys its files below the root.
mkdir -p "$T/tree/Reports/2025"
printf 'n' >"$T/tree/Reports/2025/new.txt"
diff <(kiv populate D --from Reports/2025 | tail -n 1) - <<'OUT'
1	1	0	0	0	0	0	0
OUT
kiv doc show D/Reports/2025/new.txt >/dev/null
# A start folder that does not exist is an error, and nothing is written.
fails_with "Folder $T/tree/Reports/2026 does not exist" populate D --from Reports/2026

# JSON output.
kiv --json populate D | grep -q '"Documents unchanged": "6"'

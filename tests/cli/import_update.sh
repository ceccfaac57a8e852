#!/usr/bin/env bash
# kiv import copies files and folder trees into a catalogued folder; kiv update and kiv cleanup
# bring the records in line with the disk and never delete because a root is unreachable.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-import-XXXXXX)
trap 'rm -rf "$T"' EXIT
export XDG_DATA_HOME="$T/xdg" # deleted files go to a Trash in here
mkdir -p "$XDG_DATA_HOME"
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
source "$(dirname "$0")/lib/fails_with.sh"

mkdir -p "$T/root/Archive" "$T/src/sub" "$T/files"
printf 'old' >"$T/root/Archive/Same.pdf"
kiv init >/dev/null
kiv exclude add .tmp >/dev/null
kiv populate D --path "$T/root" --yes >/dev/null

# Files: the existing one (another letter case) is kept with --overwrite no.
printf 'new' >"$T/files/same.pdf"
printf 'one' >"$T/files/one.pdf"
printf 'tmp' >"$T/files/scratch.tmp"
touch -d '2024-05-06 07:08:09' "$T/files/one.pdf"
diff <(kiv import D Archive "$T/files/same.pdf" "$T/files/one.pdf" "$T/files/scratch.tmp" --overwrite no 2>/dev/null) - <<'OUT'
Copied	Not replaced	Skipped	Source files deleted	Records added or refreshed
1	1	1	0	1
OUT
[ "$(cat "$T/root/Archive/Same.pdf")" = old ]
kiv doc show D/Archive/one.pdf | grep -qx 'Filedate	2024-05-06 07:08:09'

# A folder tree: copied with its structure, then the folder is populated again (one.pdf, whose
# copy is newer than the date its record took from the source, is refreshed); the copied sources
# go to the Trash.
printf 'a' >"$T/src/a.pdf"
printf 'b' >"$T/src/sub/b.pdf"
diff <(kiv import D Archive "$T/src" --delete-source) - <<'OUT'
Copied	Not replaced	Skipped	Source files deleted	Records added or refreshed
2	0	0	2	3
OUT
[ -f "$T/root/Archive/sub/b.pdf" ] && [ ! -e "$T/src" ]
[ -f "$XDG_DATA_HOME/Trash/files/b.pdf" ]
kiv doc show D/Archive/sub/b.pdf >/dev/null

# A source file that does not exist is an error; the others are still imported.
printf 'two' >"$T/files/two.pdf"
if kiv import D Archive "$T/files/nowhere.pdf" "$T/files/two.pdf" >"$T/out" 2>"$T/notes"; then exit 1; fi
diff "$T/out" - <<'OUT'
Copied	Not replaced	Skipped	Source files deleted	Records added or refreshed
1	0	0	0	1
OUT
diff "$T/notes" - <<NOTES
kiv: File $T/files/nowhere.pdf does not exist
kiv: 1 source files do not exist and were not imported
NOTES
kiv doc show D/Archive/two.pdf >/dev/null
rm "$T/root/Archive/two.pdf"
kiv update D Archive --delete-missing >/dev/null

# Importing a folder into itself, or a file onto itself, is refused.
fails_with "Cannot import folder $T/root/Archive into itself or into a folder inside it: $T/root/Archive/sub" \
    import D Archive/sub "$T/root/Archive"
fails_with "Cannot copy a file onto itself: $T/root/Archive/one.pdf" import D Archive "$T/root/Archive/one.pdf"
[ "$(cat "$T/root/Archive/one.pdf")" = one ]

# Update: a new file is added, a vanished one is reported, and deleted with --delete-missing.
printf 'late' >"$T/root/Archive/late.pdf"
rm "$T/root/Archive/one.pdf"
diff <(kiv update D Archive 2>"$T/notes") - <<'OUT'
Documents added	Documents refreshed	Documents unchanged	Missing	Deleted	Skipped	Errors
1	0	3	1	0	0	0
OUT
grep -qxF "kiv: missing: $T/root/Archive/one.pdf" "$T/notes"
kiv update D Archive --delete-missing | tail -n 1 | grep -qx '0	0	4	1	1	0	0'
fails_with "Document D/Archive/one.pdf is not in the catalogue" doc show D/Archive/one.pdf

# Clean-up needs its answer; an unmounted root (empty folder) keeps its records.
mkdir -p "$T/offline/F"
printf 'x' >"$T/offline/F/x.pdf"
kiv populate OFF --path "$T/offline" --yes >/dev/null
rm -rf "$T/offline/F"
rm "$T/root/Archive/late.pdf"
fails_with '"Remove records for non-existent files?" cannot be asked without a terminal: answer it with --yes' cleanup
diff <(kiv cleanup --yes 2>"$T/notes") - <<'OUT'
Checked	Removed
4	1
OUT
grep -qF "kiv: OFF: the root $T/offline cannot be reached; its records were not checked" "$T/notes"
kiv doc show D/Archive/late.pdf 2>/dev/null && exit 1
kiv doc show OFF/F/x.pdf >/dev/null
fails_with "The root $T/offline of drive map OFF cannot be reached: no file was listed and no record was checked" \
    update OFF F --delete-missing
kiv doc show OFF/F/x.pdf >/dev/null

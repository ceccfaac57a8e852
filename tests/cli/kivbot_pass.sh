#!/usr/bin/env bash
# kivbot --once: one pass over every drive map (or those named) logs added, changed and vanished
# files in the day's activity log, marks a changed Checked document Rescan, reports a gone file
# once, and exits as kiv does (0 done, 1 failed, 3 with problems).
set -euo pipefail
KIV="$1"
KIVBOT="$(dirname "$1")/kivbot"
T=$(mktemp -d /tmp/kiv-cli-kivbot-XXXXXX)
trap 'chmod -R u+rwx "$T"; rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
kivbot() { "$KIVBOT" --catalogue "$T/cat" "$@"; }
# The log lines of today's passes without their time stamps, from the given line on.
log_from() {
    tr -d '\r' <"$T/cat/logs/activity$(date +%Y%m%d).log" | sed 's/^[0-9-]* [0-9:]*: //' | tail -n +"$1"
    echo
}
lines() { log_from 1 | grep -c .; }

kiv init >/dev/null
mkdir -p "$T/office/Reports" "$T/archive"
printf 'a' >"$T/office/Reports/a.pdf"
printf 'bb' >"$T/office/b.txt"
printf 'c' >"$T/office/c.txt"
printf 'old' >"$T/archive/old.txt"
touch -d '2024-01-02 03:04:05' "$T/office/Reports/a.pdf" "$T/office/b.txt" "$T/office/c.txt"
kiv drivemap add Office "$T/office" >/dev/null
kiv drivemap add Archive "$T/archive" >/dev/null

# Only the drive maps named.
kivbot --once Office
diff <(log_from 1) - <<'OUT'
Pass started: drive maps Office
Added Office\Reports\a.pdf
Added Office\b.txt
Added Office\c.txt
Pass ended (completed): 3 added, 0 changed, 0 rescan, 0 vanished, 0 problems
OUT
[ "$(kiv docs Archive | wc -l)" = 1 ] || { echo "Archive was populated"; exit 1; }

# b.txt and c.txt were reviewed; then b.txt gets a new content, c.txt a later date only, a.pdf
# goes, and a new file comes. Every drive map is walked.
kiv doc set 'Office\b.txt' Status=Checked "Checked by=ANN" >/dev/null
kiv doc set 'Office\c.txt' Status=Checked "Checked by=ANN" >/dev/null
printf 'bbbb' >"$T/office/b.txt"
touch -d '2024-01-02 03:04:05' "$T/office/b.txt"
touch -d '2024-05-06 07:08:09' "$T/office/c.txt"
rm "$T/office/Reports/a.pdf"
printf 'n' >"$T/office/Reports/new.txt"
from=$(($(lines) + 1))
kivbot --once
diff <(log_from "$from") - <<'OUT'
Pass started: drive maps Archive, Office
Added Archive\old.txt
Added Office\Reports\new.txt
Changed Office\b.txt
Rescan Office\b.txt
Changed Office\c.txt
Rescan Office\c.txt
Vanished Office\Reports\a.pdf
Pass ended (completed): 2 added, 2 changed, 2 rescan, 1 vanished, 0 problems
OUT
diff <(kiv status rescan | cut -f1,4,8) - <<'OUT'
Drive	Name	Status
Office	b.txt	Rescan
Office	c.txt	Rescan
OUT
kiv doc show 'Office\b.txt' | grep -x 'Checked by	ANN' >/dev/null

# A gone file is reported once; back and gone again, it is reported again.
from=$(($(lines) + 1))
kivbot --once Office
diff <(log_from "$from") - <<'OUT'
Pass started: drive maps Office
Pass ended (completed): 0 added, 0 changed, 0 rescan, 0 vanished, 0 problems
OUT
printf 'a' >"$T/office/Reports/a.pdf"
touch -d '2024-01-02 03:04:05' "$T/office/Reports/a.pdf"
kivbot --once Office
rm "$T/office/Reports/a.pdf"
from=$(($(lines) + 1))
kivbot --once Office
diff <(log_from "$from") - <<'OUT'
Pass started: drive maps Office
Vanished Office\Reports\a.pdf
Pass ended (completed): 0 added, 0 changed, 0 rescan, 1 vanished, 0 problems
OUT

# A name that cannot be keyed (it holds a backslash): the pass goes on and ends with status 3.
printf 'x' >"$T/office/bad\\name.txt"
set +e
kivbot --once Office 2>"$T/err"
status=$?
set -e
[ "$status" = 3 ] || { echo "name not keyed: status $status"; exit 1; }
grep -qxF "kivbot: Not catalogued: the name holds a backslash: $T/office/bad\\name.txt" "$T/err"
diff <(log_from 1 | tail -n 2) - <<OUT
Problem: Not catalogued: the name holds a backslash: $T/office/bad\\name.txt
Pass ended (with problems): 0 added, 0 changed, 0 rescan, 0 vanished, 1 problems
OUT
rm "$T/office/bad\\name.txt"

# An unknown drive map fails the pass (status 1); the others are still walked.
set +e
kivbot --once Nowhere Office 2>"$T/err"
status=$?
set -e
[ "$status" = 1 ] || { echo "unknown drive map: status $status"; exit 1; }
grep -qxF "kivbot: Drive map: Nowhere not found" "$T/err"
diff <(log_from 1 | tail -n 3) - <<'OUT'
Pass started: drive maps Nowhere, Office
Problem: Drive map: Nowhere not found
Pass ended (failed): 0 added, 0 changed, 0 rescan, 0 vanished, 1 problems
OUT

# The robot works as the login user, who must be a user of the catalogue, as for kiv.
"$KIV" --catalogue "$T/other" init --user somebody-else >/dev/null
set +e
"$KIVBOT" --catalogue "$T/other" --once 2>"$T/err"
status=$?
set -e
[ "$status" = 1 ] && grep -q "^kivbot: You have no rights to use the application" "$T/err"
set +e
"$KIVBOT" --catalogue "$T/none" --once 2>"$T/err"
status=$?
set -e
[ "$status" = 1 ] && grep -q "^kivbot: No catalogue in $T/none" "$T/err"

# The command line.
"$KIVBOT" --version | grep -x "kivbot (WynKiv) [0-9.]*" >/dev/null
"$KIVBOT" --help | grep -- "--once" >/dev/null
set +e
"$KIVBOT" --bogus 2>/dev/null
status=$?
set -e
[ "$status" = 2 ]

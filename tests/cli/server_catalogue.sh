#!/usr/bin/env bash
# Several workstations on one catalogue on a PostgreSQL server: a catalogue moved there with kiv
# migrate, workstations joined with kiv connect (or reaching it by its address), two populations
# of different drive maps at once that see each other's records, the robot's pass and its lock
# across workstations, and a client killed in the middle of a run that leaves whole batches only.
# Needs the test server of KIV_TEST_PG (make test starts one): skipped without it, failed
# without it under CI=true.
set -euo pipefail
KIV="$1"
KIVBOT="$(dirname "$1")/kivbot"
source "$(dirname "$0")/lib/test_server.sh"
T=$(mktemp -d /tmp/kiv-cli-server-XXXXXX)
SCHEMA="kivsrv_$$_$RANDOM"
ROBOT=
trap '[ -z "$ROBOT" ] || kill -KILL "$ROBOT" 2>/dev/null || true
      psql -q "$KIV_TEST_PG" -c "DROP SCHEMA IF EXISTS $SCHEMA CASCADE" >/dev/null 2>&1 || true; rm -rf "$T"' EXIT
trap 'echo "failed at line $LINENO" >&2' ERR
new_server_schema "$SCHEMA"
source "$(dirname "$0")/lib/fails_with.sh"
source "$(dirname "$0")/lib/make_files.sh"
expect() { # expect NAME EXPECTED ACTUAL
    if [[ "$2" != "$3" ]]; then
        echo "FAIL: $1"; diff <(echo "$2") <(echo "$3") || true; exit 1
    fi
}
sql() { psql -qAt "$URI" -c "$1"; }
ws1() { "$KIV" --catalogue "$T/ws1" "$@"; }
ws2() { "$KIV" --catalogue "$T/ws2" "$@"; }
unset KIV_TABLE_PASSWORD

# The office's catalogue moves to the server; two workstations join it.
kiv() { "$KIV" "$@"; }
kiv --catalogue "$T/first" init >/dev/null
kiv migrate "$T/first" "$URI" >/dev/null
PASSWORD=$(sed -n 's/^TablePassword=//p' "$T/first/wynkiv.ini")
expect "connect" "Connected $T/ws1 to the catalogue on $URI" "$(ws1 connect "$URI" <<<"$PASSWORD")"
KIV_TABLE_PASSWORD="$PASSWORD" ws2 connect "$URI" >/dev/null
grep -qxF "Catalogue=$URI" "$T/ws2/wynkiv.ini"
[ ! -e "$T/ws1/kiv.db" ] || { echo "a workstation made a catalogue file"; exit 1; }
fails_with "$T/first holds a catalogue of its own; connect a directory without one to the server" --catalogue "$T/first" connect "$URI" <<<"$PASSWORD"
fails_with "The table password does not open the users table of the catalogue on the server" --catalogue "$T/ws3" connect "$URI" \
    <<<"0000000000000000000000000000000000000000000000000000000000000000"
[ ! -e "$T/ws3/wynkiv.ini" ] || { echo "a refused connection wrote settings"; exit 1; }
fails_with "$T/ws1 is connected to the catalogue on $URI; kiv init makes a new catalogue in a directory of its own" \
    --catalogue "$T/ws1" init

# Two populations of different drive maps at once, one from each workstation.
make_files "$T/north" 3000
make_files "$T/south" 3000
ws1 drivemap add North "$T/north" >/dev/null
ws2 drivemap add South "$T/south" >/dev/null
ws1 populate North --yes >"$T/p1" 2>&1 &
p1=$!
ws2 populate South --yes >"$T/p2" 2>&1 &
p2=$!
wait $p1 || { cat "$T/p1"; exit 1; }
wait $p2 || { cat "$T/p2"; exit 1; }
expect "documents of both runs" "3000
3000" "$(sql 'SELECT count(*) FROM "Documents" GROUP BY "DriveMap" ORDER BY "DriveMap"')"
# Each workstation sees the other's records, also by words; and the server reached by its address.
expect "words across workstations" "South	f003	document 00600.txt" \
    "$(ws1 search documents --text '00600' | cut -f1-3 | grep South)"
expect "by address" "North
South" "$(KIV_TABLE_PASSWORD="$PASSWORD" kiv --catalogue "$URI" drivemap list | cut -f1 | sed 1d)"

# The robot of one workstation: a reviewed document whose file changed becomes Rescan, and its
# log lines reach the other workstation.
ws2 doc set 'North\f000\document 00001.txt' Status=Checked "Checked by=ANN" >/dev/null
printf 'changed' >"$T/north/f000/document 00001.txt"
touch -d '2030-01-02 03:04:05' "$T/north/f000/document 00001.txt"
"$KIVBOT" --catalogue "$T/ws1" --once North
today="activity$(date +%Y%m%d).log"
[[ "$(ws2 log show "$today")" == *"Rescan North\\f000\\document 00001.txt"* ]] || { echo "the robot's lines are not on the server"; exit 1; }
[ ! -e "$T/ws1/logs/$today" ] || { echo "the robot's lines went to a file"; exit 1; }
expect "rescan seen by the other workstation" "document 00001.txt	Rescan" "$(ws2 status rescan | cut -f4,8 | sed 1d)"

# One robot per catalogue, whichever workstation it runs on.
"$KIVBOT" --catalogue "$T/ws1" South 2>"$T/robot-err" &
ROBOT=$!
for _ in $(seq 500); do
    [ "$(ws2 log show "$today" | grep -c 'Pass ended')" -ge 2 ] && break
    sleep 0.04
done
status=0
"$KIVBOT" --catalogue "$T/ws2" --once South 2>"$T/err" || status=$?
expect "second robot's status" 1 "$status"
grep -qxF "kivbot: Another robot is already working on this catalogue (pid $ROBOT on $(hostname))." "$T/err"
kill -TERM "$ROBOT"
wait "$ROBOT"
ROBOT=
"$KIVBOT" --catalogue "$T/ws2" --once South

# A client killed in the middle of its run: the server keeps whole batches (every document with
# its folder), and the next run completes.
make_files "$T/north/more" 20000
(timeout -s KILL 1.5 "$KIV" --catalogue "$T/ws1" populate North) >/dev/null 2>&1 || true
orphans='SELECT count(*) FROM "Documents" d WHERE NOT EXISTS (SELECT 1 FROM "Folders" f
    WHERE f."DriveMap" = d."DriveMap" AND f."Parent folders" = d."Parent folders" AND f."Folder" = d."Folder")'
expect "documents without their folder" 0 "$(sql "$orphans")"
n=$(sql "SELECT count(*) FROM \"Documents\" WHERE \"DriveMap\" = 'North'")
[ "$n" -ge 3000 ] && [ "$n" -le 23000 ] || { echo "a killed run left $n documents"; exit 1; }
ws2 populate North >/dev/null
expect "after the next run" 23000 "$(sql "SELECT count(*) FROM \"Documents\" WHERE \"DriveMap\" = 'North'")"

#!/usr/bin/env bash
# kiv migrate: a catalogue copied to a PostgreSQL server and back keeps every record (the same
# counts and checksums both ways), and the refusals say what is wrong. Needs the test server of
# KIV_TEST_PG (make test starts one): skipped without it, failed without it under CI=true.
set -euo pipefail
KIV="$1"
source "$(dirname "$0")/lib/test_server.sh"
T=$(mktemp -d)
SCHEMA="kivcli_$$_$RANDOM"
trap 'psql -q "$KIV_TEST_PG" -c "DROP SCHEMA IF EXISTS $SCHEMA CASCADE" >/dev/null 2>&1 || true; rm -rf "$T"' EXIT
new_server_schema "$SCHEMA"
source "$(dirname "$0")/lib/fails_with.sh"
kiv() { "$KIV" "$@"; }
expect() { # expect NAME EXPECTED ACTUAL
    if [[ "$2" != "$3" ]]; then
        echo "FAIL: $1"; diff <(echo "$2") <(echo "$3") || true; exit 1
    fi
}

A="$T/a"
kiv --catalogue "$A" init >/dev/null
kiv --catalogue "$A" drivemap add Docs /srv/docs --network /mnt/docs
kiv --catalogue "$A" exclude add .tmp
kiv --catalogue "$A" log append "Moved to the office server"
kiv --catalogue "$A" log append "Second entry"
echo "kept by hand" >"$A/logs/notes.log"

there=$(kiv migrate "$A" "$URI" 2>"$T/notes")
expect "counts" "Activity log	2
DriveMap	1
FileExt	1
users	1" "$(cut -f1,2 <<<"$there" | grep -v '	0$' | sed 1d | sort)"
expect "the log that is no day's" "kiv: Not copied: notes.log is not a day's activity log" "$(cat "$T/notes")"
day=$(kiv --catalogue "$A" log list | grep '^activity')
expect "the day log on the server" "$(kiv --catalogue "$A" log show "$day")" \
    "$(KIV_TABLE_PASSWORD=$(sed -n 's/^TablePassword=//p' "$A/wynkiv.ini") kiv --catalogue "$URI" log show "$day")"
fails_with "The catalogue to copy into already holds records of table DriveMap" migrate "$A" "$URI"

fails_with "Set KIV_TABLE_PASSWORD to the TablePassword of the catalogue on the server" migrate "$URI" "$T/b"
[[ ! -e "$T/b/kiv.db" ]] || { echo "FAIL: a refused migration made a catalogue"; exit 1; }
PASSWORD=$(sed -n 's/^TablePassword=//p' "$A/wynkiv.ini")
back=$(KIV_TABLE_PASSWORD="$PASSWORD" kiv migrate "$URI" "$T/b")
expect "checksums both ways" "$there" "$back"
expect "the day log back" "$(kiv --catalogue "$A" log show "$day")" "$(kiv --catalogue "$T/b" log show "$day")"
expect "drive maps" "$(kiv --catalogue "$A" drivemap list)" "$(kiv --catalogue "$T/b" drivemap list)"
expect "users" "$(kiv --catalogue "$A" users list)" "$(kiv --catalogue "$T/b" users list)"

fails_with "A migration copies between a catalogue directory and a postgresql:// address" migrate "$A" "$T/c"

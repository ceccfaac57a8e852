#!/usr/bin/env bash
# A population run killed with SIGKILL in its middle, or stopped by a full disk, leaves a sound
# catalogue holding the batches it committed (each about a second of work, whole); the next run
# completes.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-crash-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
count() {
    python3 - "$T/cat/kiv.db" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
check = db.execute("PRAGMA integrity_check").fetchone()[0]
if check != "ok":
    sys.exit("integrity check: " + check)
print(db.execute('SELECT count(*) FROM "%s"' % sys.argv[2]).fetchone()[0])
PY
}
source "$(dirname "$0")/lib/make_files.sh"

kiv init >/dev/null
mkdir -p "$T/root/first"
make_files "$T/root/first" 500
kiv populate D --path "$T/root" --yes >/dev/null
[ "$(count Documents)" = 500 ]

# SIGKILL during the second run: once a second into it, and once while a batch is being written
# out (the write-ahead log grows). Each time the catalogue is sound and holds whole batches: every
# document record saved has its folder's record.
make_files "$T/root/second" 25000
orphans() {
    python3 - "$T/cat/kiv.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(db.execute("""SELECT count(*) FROM "Documents" d WHERE NOT EXISTS (SELECT 1 FROM "Folders" f
    WHERE f."DriveMap" = d."DriveMap" AND f."Parent folders" = d."Parent folders" AND f."Folder" = d."Folder")""").fetchone()[0])
PY
}
check_after_kill() {
    local n
    n=$(count Documents)
    [ "$n" -ge 500 ] && [ "$n" -le 25500 ] || {
        echo "a killed run left $n documents"
        exit 1
    }
    [ "$(orphans)" = 0 ] || { echo "documents without their folder"; exit 1; }
    [ "$n" = 500 ] || kiv populate D | tail -n 1 | grep -q '	0$' # the next run has nothing to fix
}
(timeout -s KILL 1 "$KIV" --catalogue "$T/cat" populate D) >/dev/null 2>&1 || true
check_after_kill
if [ "$(count Documents)" = 500 ]; then
    wal0=$(stat -c %s "$T/cat/kiv.db-wal" 2>/dev/null || echo 0)
    "$KIV" --catalogue "$T/cat" populate D >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 1200); do
        wal=$(stat -c %s "$T/cat/kiv.db-wal" 2>/dev/null || echo 0)
        [ "$wal" -gt $((wal0 + 100000)) ] && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.02
    done
    kill -9 $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    check_after_kill
fi
kiv populate D >/dev/null
[ "$(count Documents)" = 25500 ]

# A full disk while thumbnails are written: the run fails before its first batch ends (the log
# fills long before a second of work), says why, prints no counts, and nothing of it stays.
kiv settings set UseThumbNails true >/dev/null
mkdir -p "$T/root/pics"
for i in $(seq 1 150); do cp "$KIV_FIXTURES/population/img_600x400.jpg" "$T/root/pics/p$i.jpg"; done
touch -d '2024-01-01' "$T/root/pics"/*.jpg
python3 -c "import sqlite3,sys; sqlite3.connect(sys.argv[1]).execute('PRAGMA wal_checkpoint(TRUNCATE)')" "$T/cat/kiv.db"
before=$(count Documents)
set +e
(
    trap '' XFSZ
    ulimit -f 200 # the write-ahead log, empty after the checkpoint, cannot grow past 200 KiB
    exec "$KIV" --catalogue "$T/cat" populate D
) >"$T/out" 2>"$T/err"
rc=$?
set -e
[ $rc -ne 0 ] || { echo "the full disk was not reported"; exit 1; }
grep -qE "^kiv: (The disk holding the catalogue is full \($T/cat/kiv.db\)|The catalogue file $T/cat/kiv.db could not be read or written)" "$T/err" || { cat "$T/err"; exit 1; }
[ ! -s "$T/out" ] || { echo "counts printed for a failed run"; cat "$T/out"; exit 1; }
[ "$(count Documents)" = "$before" ] || { cat "$T/err"; exit 1; }
[ "$(count Thumbnails)" = 0 ]
kiv populate D >/dev/null
[ "$(count Thumbnails)" = 150 ]

#!/usr/bin/env bash
# One robot per catalogue (a second one exits 1 naming the first); SIGTERM stops a robot at once,
# while it sleeps or between two files of a run, with the pass's end line written; a robot killed
# with SIGKILL in the middle of a run leaves a catalogue that kiv opens and that the next pass
# completes.
set -euo pipefail
KIV="$1"
KIVBOT="$(dirname "$1")/kivbot"
T=$(mktemp -d /tmp/kiv-cli-kivbot-sig-XXXXXX)
ROBOT=
trap '[ -z "$ROBOT" ] || kill -KILL "$ROBOT" 2>/dev/null || true; rm -rf "$T"' EXIT
trap 'echo "failed at line $LINENO" >&2' ERR
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
LOG="$T/cat/logs/activity$(date +%Y%m%d).log"
log() { tr -d '\r' <"$LOG" | sed 's/^[0-9-]* [0-9:]*: //'; echo; }
# Waits (at most 20 s) until the log has at least $1 entries starting with $2.
wait_for_lines() {
    for _ in $(seq 1000); do
        local n
        n=$(grep -c -- ": $2" "$LOG" 2>/dev/null) || true
        [ "${n:-0}" -ge "$1" ] && return 0
        sleep 0.02
    done
    echo "the log never had $1 lines of $2"
    exit 1
}
# Waits (at most 10 s) for the robot to end; its exit status must be $1.
expect_exit() {
    for _ in $(seq 100); do
        kill -0 "$ROBOT" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$ROBOT" 2>/dev/null && { echo "the robot did not stop"; exit 1; }
    local status=0
    wait "$ROBOT" || status=$?
    ROBOT=
    [ "$status" = "$1" ] || { echo "exit status $status, expected $1"; exit 1; }
}
source "$(dirname "$0")/lib/make_files.sh"

kiv init >/dev/null
mkdir -p "$T/small" "$T/big"
printf 'x' >"$T/small/one.txt"
kiv drivemap add Small "$T/small" >/dev/null

# A robot in its loop holds the catalogue: a second one exits 1 and names it. SIGTERM while the
# first sleeps (PollingInterval is 5 minutes) ends it at once with status 0.
"$KIVBOT" --catalogue "$T/cat" Small 2>"$T/robot-err" &
ROBOT=$!
wait_for_lines 1 'Pass ended (completed)'
status=0
"$KIVBOT" --catalogue "$T/cat" --once Small 2>"$T/err" || status=$?
[ "$status" = 1 ] || { echo "second robot: status $status"; exit 1; }
grep -qxF "kivbot: Another robot is already working on this catalogue (pid $ROBOT on $(hostname))." "$T/err"
kill -TERM "$ROBOT"
expect_exit 0
[ "$(log | grep -c '^Pass started')" = 1 ]

# SIGTERM in the middle of a run stops it between two files: the pass ends "stopped", what was
# written stays and the next pass adds the rest; every file is added once.
make_files "$T/big" 8000
kiv drivemap add Big "$T/big" >/dev/null
"$KIVBOT" --catalogue "$T/cat" Big 2>"$T/robot-err" &
ROBOT=$!
wait_for_lines 300 'Added Big'
kill -TERM "$ROBOT"
expect_exit 0
log | grep '^Pass ended (stopped): [0-9]* added, 0 changed, 0 rescan, 0 vanished, 0 problems$' >/dev/null
stopped_at=$(log | grep -c '^Added Big')
[ "$stopped_at" -lt 8000 ] || { echo "the run was not stopped"; exit 1; }
"$KIVBOT" --catalogue "$T/cat" --once Big
[ "$(log | grep '^Added Big' | sort -u | wc -l)" = 8000 ]
[ "$(log | grep -c '^Added Big')" = 8000 ]

# SIGKILL in the middle of a run: kiv opens the catalogue, the next pass completes and every file
# is catalogued (a record whose batch was lost is added, and logged, again).
make_files "$T/big/more" 8000
"$KIVBOT" --catalogue "$T/cat" --once Big 2>/dev/null &
ROBOT=$!
wait_for_lines 8300 'Added Big'
kill -KILL "$ROBOT"
wait "$ROBOT" 2>/dev/null || true
ROBOT=
log | tail -n 1 | grep '^Added Big' >/dev/null # no end line: it was killed mid-run
kiv docs Big f000 | grep 'document 00000.txt' >/dev/null
"$KIVBOT" --catalogue "$T/cat" --once Big
log | tail -n 1 | grep '^Pass ended (completed): ' >/dev/null
[ "$(log | grep '^Added Big' | sort -u | wc -l)" = 16000 ]
[ "$(kiv docs Big more/f039 | tail -n +2 | wc -l)" = 200 ]

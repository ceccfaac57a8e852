#!/usr/bin/env bash
# Two kiv processes changing settings at the same time: neither loses the other's key, and the
# settings file always keeps its TablePassword (without it the users table cannot be read).
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-race-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }

kiv init >/dev/null
password=$(grep '^TablePassword=' "$T/cat/wynkiv.ini")
(for i in $(seq 1 80); do kiv settings set ThumbnailSize $((100 + i)) || exit 1; done) &
a=$!
(for i in $(seq 1 80); do kiv settings set PollingInterval "$i" || exit 1; done) &
b=$!
missing=0
while kill -0 "$a" 2>/dev/null || kill -0 "$b" 2>/dev/null; do
    grep -qxF "$password" "$T/cat/wynkiv.ini" || missing=$((missing + 1))
done
wait "$a"
wait "$b"
[ "$missing" = 0 ] || { echo "TablePassword missing $missing times"; exit 1; }
grep -qxF "$password" "$T/cat/wynkiv.ini"
grep -qx 'ThumbnailSize=180' "$T/cat/wynkiv.ini"
grep -qx 'PollingInterval=80' "$T/cat/wynkiv.ini"
kiv users list >/dev/null

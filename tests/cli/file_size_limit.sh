#!/usr/bin/env bash
# A file size limit (ulimit -f) does not kill kiv: the copy that passes it fails with a message,
# no partial copy is left and the catalogue is unchanged.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-fsize-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }

mkdir -p "$T/root/In" "$T/root/Out"
head -c 300000 /dev/zero >"$T/root/In/big.bin"
kiv init >/dev/null
kiv populate D --path "$T/root" --yes >/dev/null
status=0
(ulimit -f 100; "$KIV" --catalogue "$T/cat" doc cp D/In/big.bin --to D/Out --yes) >/dev/null 2>"$T/err" || status=$?
[ "$status" = 1 ] || { echo "exit status $status"; cat "$T/err"; exit 1; }
grep -qxF "kiv: Error copying and pasting file $T/root/In/big.bin" "$T/err"
[ ! -e "$T/root/Out/big.bin" ]
if kiv doc show D/Out/big.bin >/dev/null 2>&1; then echo "record added"; exit 1; fi

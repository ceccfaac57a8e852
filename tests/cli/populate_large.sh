#!/usr/bin/env bash
# A tree larger than the listing a population holds ahead of its writer (the walk pauses and
# resumes more than once): every file is catalogued once, and the run ends.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-large-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }

# 250,000 empty files in folders of 250.
python3 - "$T/root" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(250000):
    if i % 250 == 0:
        d = os.path.join(root, "f%04d" % (i // 250))
        os.makedirs(d)
    os.close(os.open(os.path.join(d, "document %06d.txt" % i), os.O_CREAT | os.O_WRONLY, 0o644))
PY
kiv init >/dev/null
kiv drivemap add Big "$T/root" >/dev/null
out=$(timeout 120 "$KIV" --catalogue "$T/cat" populate Big --yes) || {
    echo "the run failed or did not end: status $?"
    exit 1
}
[ "$(cut -f1,2 <<<"$out" | tail -n 1)" = "1001	250000" ] || { echo "$out"; exit 1; }

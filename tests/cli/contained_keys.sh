#!/usr/bin/env bash
# No command turns a folder key into a path outside its drive map's root: a target or start
# folder with ".." (or a link that leaves the root) is refused with a clear error, and nothing is
# copied, moved or catalogued outside the root.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-keys-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
source "$(dirname "$0")/lib/fails_with.sh"

mkdir -p "$T/top/root/In" "$T/elsewhere"
printf 'a' >"$T/top/root/In/a.txt"
printf 'b' >"$T/top/root/In/b.txt"
printf 's' >"$T/source.txt"
printf 'p' >"$T/top/parent.txt"
ln -s "$T/elsewhere" "$T/top/root/In/out"
kiv init >/dev/null
kiv populate S --path "$T/top/root" --yes >/dev/null
before=$(kiv --json folders S | wc -l)

while IFS='|' read -r shown args; do
    args=${args//SOURCE/$T/source.txt}
    # shellcheck disable=SC2086
    fails_with "Folder $shown is not below the root of drive map S" $args
done <<'CASES'
..|doc mv S/In/a.txt --to S/.. --yes
..|doc cp S/In/a.txt --to S/.. --yes
In/../..|doc cp S/In/b.txt --to S/In/../.. --yes
../newdir/x|import S ../newdir/x SOURCE
In/out|import S In/out SOURCE
..|update S ..
..|populate S --from .. --yes
CASES

[ -f "$T/top/root/In/a.txt" ] && [ -f "$T/top/root/In/b.txt" ]
[ ! -e "$T/top/a.txt" ] && [ ! -e "$T/top/b.txt" ] && [ ! -e "$T/top/newdir" ] && [ ! -e "$T/elsewhere/source.txt" ]
[ "$(kiv --json folders S | wc -l)" = "$before" ]
kiv doc show S/In/a.txt >/dev/null

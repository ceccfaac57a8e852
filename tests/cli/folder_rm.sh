#!/usr/bin/env bash
# kiv folder rm: the folder's directory goes to the Trash first, then its documents, thumbnails
# and record; a folder with sub-folders is refused and the question needs --yes.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-folder-rm-XXXXXX)
trap 'rm -rf "$T"' EXIT
export XDG_DATA_HOME="$T/xdg"
mkdir -p "$XDG_DATA_HOME"
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
source "$(dirname "$0")/lib/fails_with.sh"

mkdir -p "$T/root/Letters" "$T/root/Reports/2023" "$T/root/Pics"
printf 'n' >"$T/root/Letters/note.txt"
printf 'r' >"$T/root/Reports/2023/r.txt"
cp "$KIV_FIXTURES/population/img_600x400.jpg" "$T/root/Pics/photo.jpg"
kiv init >/dev/null
kiv settings set UseThumbNails true >/dev/null
kiv populate D --path "$T/root" --yes >/dev/null

# Refusals leave everything.
fails_with "You cannot delete folder with sub-folders" folder rm D Reports
fails_with "Folder D/Nowhere is not in the catalogue" folder rm D Nowhere
fails_with "\"Delete the folder \"$T/root/Letters\" and everything in it?\" cannot be asked without a terminal: answer it with --yes" \
    folder rm D Letters
[ -f "$T/root/Letters/note.txt" ]
kiv doc show D/Letters/note.txt >/dev/null

# The directory to the Trash, then the records.
diff <(kiv folder rm D Letters --yes) - <<'OUT'
Directory deleted	Documents deleted	Thumbnails deleted
yes	1	0
OUT
[ ! -e "$T/root/Letters" ] && [ -f "$XDG_DATA_HOME/Trash/files/Letters/note.txt" ]
fails_with "Folder D/Letters is not in the catalogue" folder show D/Letters
fails_with "Document D/Letters/note.txt is not in the catalogue" doc show D/Letters/note.txt
diff <(kiv folders D) - <<'OUT'
Folder
Pics
Reports
OUT

# The thumbnails of the folder go with it; a sub-folder first, then its parent.
diff <(kiv folder rm D Pics --yes) - <<'OUT'
Directory deleted	Documents deleted	Thumbnails deleted
yes	1	1
OUT
kiv folder rm D Reports/2023 --yes >/dev/null
kiv folder rm D 'Reports' --yes >/dev/null
diff <(kiv folders D) - <<'OUT'
Folder
OUT

# Without a Trash, "Delete permanently?" needs --permanent.
mkdir -p "$T/root/Old"
printf 'o' >"$T/root/Old/o.txt"
kiv populate D --from Old --yes >/dev/null
rm -rf "$XDG_DATA_HOME/Trash" && printf 'x' >"$XDG_DATA_HOME/Trash"
fails_with '"Delete permanently?" cannot be asked without a terminal: answer it with --permanent' folder rm D Old --yes
[ -f "$T/root/Old/o.txt" ]
kiv folder show D/Old >/dev/null
kiv folder rm D Old --yes --permanent >/dev/null
[ ! -e "$T/root/Old" ]
fails_with "Folder D/Old is not in the catalogue" folder show D/Old

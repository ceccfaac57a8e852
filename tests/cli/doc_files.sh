#!/usr/bin/env bash
# The operations on documents' files: delete (Trash first, then the record), copy and move with
# their records, send to a folder, mail through xdg-email, thumbnails and summary write.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-docs-XXXXXX)
trap 'rm -rf "$T"' EXIT
export XDG_DATA_HOME="$T/xdg"
mkdir -p "$XDG_DATA_HOME"
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
source "$(dirname "$0")/lib/fails_with.sh"

mkdir -p "$T/root/In" "$T/root/Out" "$T/root/Pics"
for f in a b c d; do printf '%s' "$f" >"$T/root/In/$f.txt"; done
printf 'q' >"$T/root/In/it's, x=y.txt"
cp "$KIV_FIXTURES/population/img_600x400.jpg" "$T/root/Pics/photo.JPG"
cp "$KIV_FIXTURES/population/summary_ansi.doc" "$T/root/In/minutes.doc"
touch -d '2024-01-01 00:00:00' "$T/root/Pics/photo.JPG"
kiv init >/dev/null
kiv settings set UseThumbNails true >/dev/null
kiv populate D --path "$T/root" --yes >/dev/null
kiv doc set D/In/a.txt Annotation=note Title=Alpha

# Copy keeps the source and copies the record without its annotation; move takes the record along.
fails_with '"Copy and paste 1 selected files to this folder?" cannot be asked without a terminal: answer it with --yes' \
    doc cp D/In/a.txt --to D/Out
diff <(kiv doc cp D/In/a.txt --to D/Out --yes) - <<OUT
Pasted
$T/root/Out/a.txt
OUT
kiv doc show D/Out/a.txt | grep -qx 'Title	Alpha'
kiv doc show D/Out/a.txt | grep -qx 'Annotation	'
# An entry left alone makes the command fail; the others are still moved.
if kiv doc mv D/In/b.txt 'D\In\a.txt' --to D/Out --yes >/dev/null 2>"$T/notes"; then exit 1; fi
diff "$T/notes" - <<NOTES
kiv: File $T/root/Out/a.txt exists
kiv: 1 documents were not pasted
NOTES
[ -f "$T/root/Out/b.txt" ] && [ ! -e "$T/root/In/b.txt" ] && [ -f "$T/root/In/a.txt" ]
kiv doc show D/Out/b.txt >/dev/null
fails_with "Document D/In/b.txt is not in the catalogue" doc show D/In/b.txt

# Delete: the file goes to the Trash first, then the record; a record without its file goes too.
rm "$T/root/In/d.txt"
diff <(kiv doc rm D/In/c.txt D/In/d.txt --yes) - <<'OUT'
Files deleted	Records deleted
1	2
OUT
[ -f "$XDG_DATA_HOME/Trash/files/c.txt" ]
fails_with "Document D/In/c.txt is not in the catalogue" doc show D/In/c.txt

# Send to any folder asks before replacing.
mkdir -p "$T/send"
printf 'theirs' >"$T/send/a.txt"
kiv doc send D/In/a.txt D/Out/b.txt --folder "$T/send" --overwrite no >/dev/null 2>"$T/notes"
[ "$(cat "$T/send/a.txt")" = theirs ] && [ "$(cat "$T/send/b.txt")" = b ]
grep -qxF "kiv: not replaced: $T/send/a.txt" "$T/notes"

# Mail: xdg-email gets an argument vector; an awkward name goes as a safely named copy.
mkdir -p "$T/bin"
cat >"$T/bin/xdg-email" <<EOF
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a" >>"$T/mail-args"; done
EOF
printf '#!/bin/sh\necho thunderbird.desktop\n' >"$T/bin/xdg-mime"
chmod +x "$T/bin/xdg-email" "$T/bin/xdg-mime"
PATH="$T/bin:$PATH" kiv doc mail D/In/a.txt "D/In/it's, x=y.txt" 2>"$T/notes"
sed -n 1,4p "$T/mail-args" | diff - <(printf '%s\n' --subject 'Files attached for your action' --attach "$T/root/In/a.txt")
copy=$(sed -n 6p "$T/mail-args")
[ "$(basename "$copy")" = "it_s_ x_y.txt" ] && [ "$(cat "$copy")" = q ]
rm -rf "$(dirname "$(dirname "$copy")")"
printf '#!/bin/sh\nexit 3\n' >"$T/bin/xdg-email"
PATH="$T/bin:$PATH" fails_with "Error sending mail (3)." doc mail D/In/a.txt

# View waits for xdg-open: a non-zero status means nothing was opened.
printf '#!/bin/sh\nexit 0\n' >"$T/bin/xdg-open"
chmod +x "$T/bin/xdg-open"
PATH="$T/bin:$PATH" kiv doc view D/In/a.txt
printf '#!/bin/sh\nexit 3\n' >"$T/bin/xdg-open"
PATH="$T/bin:$PATH" fails_with "Cannot start the program that opens $T/root/In/a.txt" doc view D/In/a.txt

# Thumbnails: written to a file; a full disk is an error, not a truncated success.
kiv thumbnail get D/Pics/photo.JPG -o "$T/thumb.jpg"
[ "$(head -c 3 "$T/thumb.jpg" | od -An -tx1 | tr -d ' ')" = ffd8ff ]
fails_with "Cannot write file /dev/full: No space left on device" thumbnail get D/Pics/photo.JPG -o /dev/full
fails_with "No thumbnail is stored for D/In/a.txt" thumbnail get D/In/a.txt -o "$T/none.jpg"

# Summary write: the record's fields go into the file, other properties stay, Filedate follows.
kiv doc set D/In/minutes.doc "Title=Written title" Author=Zoé Description=Notes
diff <(kiv summary write D/In/minutes.doc D/In/gone.doc) - <<'OUT'
Written	Skipped
1	1
OUT
kiv summary show "$T/root/In/minutes.doc" | grep -qx 'Title	Written title'
kiv summary show "$T/root/In/minutes.doc" | grep -qx 'Comments	Notes'
kiv summary show "$T/root/In/minutes.doc" | grep -qx 'Number of Pages	'
kiv doc show D/In/minutes.doc | grep -qx "Filedate	$(date -r "$T/root/In/minutes.doc" '+%Y-%m-%d %H:%M:%S')"
kiv summary write --folder D/In | grep -qx '[0-9]*	0'

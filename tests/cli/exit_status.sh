#!/usr/bin/env bash
# kiv's exit statuses: 0 done, 1 failed, 2 a wrong command line, 3 a run that finished with
# problems. Nothing found by a search or a report is an answer (0), the same for both.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-exit-XXXXXX)
trap 'rm -rf "$T"' EXIT
export XDG_DATA_HOME="$T/xdg"
mkdir -p "$XDG_DATA_HOME" "$T/root/In" "$T/root/Out"
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
for f in a b; do printf '%s' "$f" >"$T/root/In/$f.txt"; cp "$T/root/In/$f.txt" "$T/root/Out/"; done
kiv init >/dev/null
kiv populate D --path "$T/root" --yes >/dev/null

# expect_status STATUS MESSAGE-PATTERN ARGS...: kiv ARGS exits with STATUS and, when a pattern
# is given, prints a line matching it on stderr.
expect_status() {
    local want="$1" pattern="$2" got=0
    shift 2
    kiv "$@" >"$T/out" 2>"$T/err" || got=$?
    if [ "$got" != "$want" ]; then
        echo "kiv $*: exit status $got, expected $want"
        cat "$T/err"
        exit 1
    fi
    if [ -n "$pattern" ] && ! grep -q -- "$pattern" "$T/err"; then
        echo "kiv $*: no line matching '$pattern' on stderr"
        cat "$T/err"
        exit 1
    fi
}

F="$KIV_FIXTURES/population"
expect_status 0 "" --help
expect_status 0 "" drivemap list
expect_status 2 "" --no-such-option
expect_status 2 "" no-such-command
expect_status 2 "" drivemap add OnlyName
expect_status 1 "^kiv: Folder path must be specified$" populate Nope
expect_status 1 "" drivemap resolve Nope
expect_status 1 "^kiv: The size must lie between 0 and 99999999 KB$" criteria size atleast 9007199254740
expect_status 1 "^kiv: The size must lie between 0 and 99999999 KB$" criteria size atmost 000000000100000000
expect_status 1 "is not a number of kilobytes" criteria size atleast 12a
expect_status 0 "" criteria size atmost 00000000000000000001
# Every file of a move is left alone (it exists in the target): the run did what it could.
expect_status 3 "^kiv: 2 documents were not pasted$" doc mv D/In/a.txt D/In/b.txt --to D/Out --yes
[ -f "$T/root/In/a.txt" ] && [ -f "$T/root/In/b.txt" ] || { echo "sources were moved"; exit 1; }
expect_status 3 "^kiv: Error in XML document: " pdf xmp "$F/malformed_xmp.pdf"
grep -q "^Title	" "$T/out" || { echo "no table before the problem"; exit 1; }
expect_status 1 "^kiv: Cannot read PDF file" pdf xmp "$F/truncated.pdf"
# An XMP packet above the reading limit is skipped: a problem of the command, as of a population.
python3 - "$T/big_xmp.pdf" <<'PY'
import sys
xmp = b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><r>' + b'A' * (5 * 1024 * 1024) + b'</r></x:xmpmeta>'
objs = [b"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(xmp) + xmp + b"\nendstream"]
out, offsets = b"%PDF-1.4\n", []
for i, o in enumerate(objs):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
expect_status 3 "^kiv: The XMP metadata of $T/big_xmp.pdf is not read: it is larger than 4 MB$" pdf xmp "$T/big_xmp.pdf"
# A PDF whose XMP packet is damaged is a problem of the run: Errors above 0 exits with 3.
cp "$F/malformed_xmp.pdf" "$T/root/In/"
expect_status 3 "^kiv: The run finished with 1 problem$" populate D --xmp
grep -q "	1$" "$T/out" || { echo "Errors is not 1"; cat "$T/out"; exit 1; }
expect_status 0 "^kiv: No results returned$" search documents --text nothinglikethis
expect_status 0 "^kiv: No results returned$" report documents --text nothinglikethis -o "$T/report.html"
[ ! -e "$T/report.html" ] || { echo "a report was written for no results"; exit 1; }
expect_status 0 "^kiv: No records to print$" report status checked

# A settings file that lost its TablePassword: the refusal says how to restore it.
sed -i '/^TablePassword=/d' "$T/cat/wynkiv.ini"
expect_status 1 "Copy the TablePassword line from a backup of $T/cat/wynkiv.ini made with this kiv.db" users list
echo ok

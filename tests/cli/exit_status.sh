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

#!/usr/bin/env bash
# kiv meta failures: a text that does not parse, a missing file, a field name that is not a path
# and a failing template all end with a message on stderr and a non-zero exit, nothing on stdout.
set -uo pipefail
KIV="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fails() { # fails EXPECTED-STDERR-TEXT COMMAND...
    local want="$1"; shift
    if "$@" >"$tmp/out" 2>"$tmp/err"; then
        echo "FAIL: succeeded: $*"; exit 1
    fi
    if [ -s "$tmp/out" ]; then
        echo "FAIL: output on stdout: $*"; cat "$tmp/out"; exit 1
    fi
    if ! grep -q -F -- "$want" "$tmp/err"; then
        echo "FAIL: stderr of $* lacks: $want"; cat "$tmp/err"; exit 1
    fi
}

printf '<xmpdata>\r\n<A type="EditBox" label="A">\r\n</xmpdata>' >"$tmp/bad.xml"
fails "Error in XML document" "$KIV" meta definition "$tmp/bad.xml"
fails "at line: " "$KIV" meta form "$tmp/bad.xml"
fails "Source: " "$KIV" meta fill "$tmp/bad.xml" "$tmp/bad.xml"
fails "Cannot read the file" "$KIV" meta indent "$tmp/missing.xml"

printf 'wyn:xsd=#wyn:xsd\nrootElement=wyn:metadata\nTitle=abc\n' >"$tmp/lines.txt"
fails "Title" "$KIV" meta packet "$tmp/lines.txt"
printf '["wyn:xsd=#wyn:xsd", 3]' >"$tmp/bad.json"
fails "JSON" "$KIV" meta packet "$tmp/bad.json"

printf '<wyn:metadata xmlns:wyn="http://ns.wynkiv.org/metadata/1.0/"><a>1</a><a>2</a><c>k</c></wyn:metadata>' >"$tmp/q.xml"
fails "No of multiple XPath expression do not match" "$KIV" meta eval "$tmp/q.xml" '{//a}-{//c}'
fails "2nd parameter in substring function should be an integer" "$KIV" meta eval "$tmp/q.xml" '{substring(//a,x,1)}'
fails "XPath" "$KIV" meta eval "$tmp/q.xml" '{//a[}'
echo ok

#!/usr/bin/env bash
# kiv populate opens a file only when it needs the file's content: a compound document by its
# extension, a PDF when its XMP is retrieved. The run's summary counts the files it read.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-reads-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }

mkdir -p "$T/tree"
head -c 4096 /dev/zero >"$T/tree/large.txt"  # long enough for a compound header, but a text file
head -c 4096 /dev/zero >"$T/tree/letter.DOC" # a compound document by its name: looked at
head -c 100 /dev/zero >"$T/tree/short.doc"   # too short to be one
cp "$KIV_FIXTURES/population/xmp_basic.pdf" "$T/tree/annual.pdf"
kiv init >/dev/null

# Without XMP only the .DOC file is opened.
[ "$(kiv populate D --path "$T/tree" --yes | tail -1 | cut -f 2,8)" = "$(printf '4\t1')" ]
# With XMP the PDF is read too (it is refreshed because its XMP was not read before).
touch -d "2030-01-02 03:04:05" "$T/tree/annual.pdf" "$T/tree/large.txt"
[ "$(kiv populate D --xmp | tail -1 | cut -f 3,8)" = "$(printf '2\t1')" ]
# An unchanged tree is not read at all.
[ "$(kiv populate D --xmp | tail -1 | cut -f 4,8)" = "$(printf '4\t0')" ]

#!/usr/bin/env bash
# kiv --help names the program and lists its options.
set -euo pipefail
KIV="$1"
out=$("$KIV" --help)
grep -q "WynKiv document catalogue" <<<"$out"
grep -q -- "--version" <<<"$out"

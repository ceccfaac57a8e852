#!/usr/bin/env bash
# kiv search save|saved|rename|forget and kiv search --saved: a saved search runs as the search it
# was saved from (rows, CSV, statement), names ignore letter case, a same-named search is replaced
# only with --replace, and searches that cannot run are not saved.
set -euo pipefail
KIV="$1"
T=$(mktemp -d /tmp/kiv-cli-saved-XXXXXX)
trap 'rm -rf "$T"' EXIT
kiv() { "$KIV" --catalogue "$T/cat" "$@"; }
source "$(dirname "$0")/lib/fails_with.sh"
fail() { echo "FAIL: $*"; exit 1; }
ME=$(id -un | tr '[:lower:]' '[:upper:]')
# The saved list with its dates (the time of saving) replaced.
listed() { kiv search saved | sed -E 's/\t[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}$/\tDATE/'; }

mkdir -p "$T/tree/Reports/2005" "$T/tree/Other"
printf 'hello' >"$T/tree/Reports/annual.txt"
printf 'abc' >"$T/tree/Reports/2005/q1.txt"
printf 'x' >"$T/tree/Other/notes.txt"
kiv init >/dev/null
kiv populate D --path "$T/tree" --yes >/dev/null
kiv doc set D/Reports/annual.txt "Title=Annual report, final" >/dev/null
kiv doc set D/Reports/2005/q1.txt "Title=Quarter report" >/dev/null
kiv doc set D/Other/notes.txt "Title=Other notes" >/dev/null
kiv folder set D/Reports/2005 Owner=anna >/dev/null

# A saved search prints what the search it was saved from prints, in every format.
kiv search save "Reports" documents --title report
diff <(kiv search --saved reports) <(kiv search documents --title report)
diff <(kiv search --saved REPORTS --format csv) <(kiv search documents --title report --format csv)
diff <(kiv --json search --saved Reports) <(kiv --json search documents --title report)
[ "$(kiv search --saved reports --limit 1 | wc -l)" = 2 ] || fail "limit"
# Folder criteria are kept as the search ran them: the parent typed with "/" is a catalogue key.
kiv search save "Anna's 2005" folders --parent Reports --owner anna
diff <(kiv search --saved "anna's 2005" --explain) <(kiv search folders --parent Reports --owner anna --explain)
[ "$(kiv search --saved "Anna's 2005" | cut -f3 | tail -n 1)" = "2005" ] || fail "folder search"
kiv search save Words documents --text "other notes"
[ "$(kiv search --saved words | cut -f3 | tail -n 1)" = "notes.txt" ] || fail "full text"

diff <(listed) <(printf '%s\n' "Name	Kind	User	Date" \
    "Anna's 2005	folders	$ME	DATE" "Reports	documents	$ME	DATE" "Words	documents	$ME	DATE")

# One name, letter case ignored: replaced only when asked, with the new spelling and kind.
fails_with "A saved search named REPORTS already exists" search save REPORTS folders --owner anna
diff <(kiv search --saved reports) <(kiv search documents --title report)
kiv search save REPORTS folders --owner anna --replace
diff <(kiv search --saved reports) <(kiv search folders --owner anna)
[ "$(listed | grep -c '^REPORTS	folders	')" = 1 ] || fail "replaced"

# Searches that cannot run are refused and not saved.
fails_with "No search condition specified" search save Empty documents
fails_with "Use either --text or the search criteria, not both" search save Both folders --text x --owner anna
fails_with "A saved search needs a name" search save "  " documents --title x
[ "$(listed | wc -l)" = 4 ] || fail "nothing more saved"

# Rename and forget.
kiv search rename words "Other notes"
fails_with "Saved search words not found" search --saved words
fails_with "A saved search named Reports already exists" search rename "other notes" Reports
kiv search forget "OTHER NOTES"
fails_with "Saved search Other notes not found" search forget "Other notes"
diff <(listed) <(printf '%s\n' "Name	Kind	User	Date" "Anna's 2005	folders	$ME	DATE" "REPORTS	folders	$ME	DATE")

# Nothing found is an answer, as for any search.
kiv search save Nothing documents --title nowhere
kiv search --saved nothing >/dev/null 2>"$T/err"
grep -qxF "kiv: No results returned" "$T/err" || fail "no results note"

# --saved runs alone; "kiv search" needs something to do (usage errors: status 2).
set +e
kiv search --saved reports folders --owner anna >/dev/null 2>&1
[ $? = 2 ] || fail "--saved with a subcommand"
kiv search >/dev/null 2>&1
[ $? = 2 ] || fail "search without a subcommand"
set -e

# A user without Admin rights still saves, replaces and forgets their own searches.
kiv users add boss "The Boss" --security admin >/dev/null
kiv users edit "$(id -un)" --security User >/dev/null
kiv search save Nothing documents --title elsewhere --replace
kiv search forget nothing
[ "$(listed | wc -l)" = 3 ] || fail "own searches"
echo ok

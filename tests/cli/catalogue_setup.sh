#!/usr/bin/env bash
# kiv init, drive maps, users and access rights, excluded extensions: exact output.
set -euo pipefail
KIV="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
ME=$(id -un | tr '[:lower:]' '[:upper:]')
TODAY=$(date +%F)
C="$T/cat"
k() { "$KIV" --catalogue "$C" "$@"; }
expect() { # expect NAME EXPECTED ACTUAL
    if [[ "$2" != "$3" ]]; then
        echo "FAIL: $1"; diff <(echo "$2") <(echo "$3") || true; exit 1
    fi
}
fails() { # fails NAME EXPECTED-STDERR command...
    local name="$1" want="$2"; shift 2
    local err rc=0
    err=$("$@" 2>&1 >/dev/null) || rc=$?
    [[ $rc -ne 0 ]] || { echo "FAIL: $name succeeded"; exit 1; }
    expect "$name" "$want" "$err"
}

fails "no catalogue yet" "kiv: No catalogue in $C (run \"kiv init\" to create one)" k drivemap list
expect "init" "Created catalogue $C with Admin user $ME" "$(k init)"
fails "second init" "kiv: A catalogue already exists in $C" k init
expect "users list" "UserID	UserName	Security	Email	Date	Disabled
$ME	$ME	Admin		$TODAY	false" "$(k users list)"
[[ -d "$C/logs" && -f "$C/wynkiv.ini" && -f "$C/kiv.db" ]]
[[ $(stat -c %a "$C") == 750 ]]

# Drive maps
k drivemap add Docs /srv/docs --network /mnt/server/docs
k drivemap add Local /srv/local
expect "drivemap list" "DriveMap	Path	Network Path
Docs	/srv/docs	/mnt/server/docs
Local	/srv/local	" "$(k drivemap list)"
expect "drivemap list json" '[
  {
    "DriveMap": "Docs",
    "Path": "/srv/docs",
    "Network Path": "/mnt/server/docs"
  },
  {
    "DriveMap": "Local",
    "Path": "/srv/local",
    "Network Path": ""
  }
]' "$(k --json drivemap list)"
fails "duplicate drive map" "kiv: Drive map: DOCS already defined" k drivemap add DOCS /x
fails "long name" "kiv: Drive map name ABCDEFGHIJKLM is longer than 12 characters" k drivemap add ABCDEFGHIJKLM /x
fails "slash in name" 'kiv: Drive map name A/B must not hold "\" or "/"' k drivemap add A/B /x
fails "relative root" "kiv: The folder path of drive map Rel must be an absolute path: 'rel/dir'" k drivemap add Rel rel/dir
expect "resolve" "/srv/docs" "$(k drivemap resolve docs)"
expect "resolve network" "/mnt/server/docs" "$(k drivemap resolve Docs --network)"
expect "resolve network fallback" "/srv/local" "$(k drivemap resolve Local --network)"
rc=0; out=$(k drivemap resolve Nope) || rc=$?
expect "resolve unknown" "Error" "$out"
[[ $rc -eq 1 ]]
k drivemap edit Local --network /mnt/local
expect "edit" "/mnt/local" "$(k drivemap resolve Local --network)"
k drivemap remove local
k drivemap remove Docs --purge
expect "after remove" "DriveMap	Path	Network Path" "$(k drivemap list)"
fails "remove unknown" "kiv: Drive map: Docs not found" k drivemap remove Docs

# Excluded extensions
k exclude add .tmp "Temporary files"
k exclude add BAK
fails "duplicate extension" "kiv: File extension .TMP is already excluded" k exclude add .TMP
expect "exclude list" "File extension	Description
.BAK	
.tmp	Temporary files" "$(k exclude list)"
k exclude remove bak
fails "remove missing extension" "kiv: File extension .bak is not excluded" k exclude remove .bak

# Users and rights
k users add boss "The Boss" --security admin --email boss@example.org
k users add clerk "A Clerk"
fails "duplicate user name" "kiv: The user name 'A Clerk' is already used by another user" k users add other "A Clerk"
fails "own record" "kiv: You cannot delete your own record" k users remove "$(id -un)"
expect "users after add" "UserID	UserName	Security	Email	Date	Disabled
BOSS	The Boss	Admin	boss@example.org	$TODAY	false
CLERK	A Clerk	User		$TODAY	false
$ME	$ME	Admin		$TODAY	false" "$(k users list | sed -n '1p;/^BOSS/p;/^CLERK/p;/^'"$ME"'/p')"
k users remove clerk
# Demote oneself: admin commands are then refused, user commands still work.
k users edit "$ME" --security User
fails "admin needed" "kiv: This command needs Admin rights" k drivemap add X /x
fails "admin needed for users" "kiv: This command needs Admin rights" k users list
k drivemap list >/dev/null
k exclude list >/dev/null

# A catalogue created for someone else refuses the current user.
"$KIV" --catalogue "$T/other" init --user somebody_else >/dev/null
fails "unknown user" "kiv: You have no rights to use the application" "$KIV" --catalogue "$T/other" drivemap list

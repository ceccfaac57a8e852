#!/usr/bin/env bash
# Whole processes as a user runs them, with the ratios the targets are set in:
#   1. `kiv docs` on a small catalogue against a one-row sqlite3 query on the same file, with
#      the peak memory of each;
#   2. `kiv populate` of the 20,000-file corpus and of /usr against `find` over the same tree,
#      first population (the median of three, each into a new catalogue) and unchanged
#      re-population, warm caches (and cold ones when this user may drop the page cache);
#   3. the time until wynkiv shows its main window on a fresh catalogue (Xvfb);
#   4. the peak memory of a first population as trees grow (target <= 150 MB at a million entries):
#      the 20,000-file corpus; with KIV_BENCH_BIG=1 also trees of 220,000 and 1,100,000 entries,
#      made once in KIV_BENCH_TREES (default /tmp/kiv-bench-trees; the large one is five hard-linked
#      copies of the other, about 13 GB of disk in all; making them takes many minutes).
#   5. `kiv populate` of the corpus into a catalogue on a PostgreSQL server against the same into
#      kiv.db (target: within 2x), first population and unchanged re-population.
# Usage: bench/run.sh BUILD_DIR   (make bench runs it). BENCH_SKIP_USR=1 leaves /usr out.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
KIV="$BUILD/bin/kiv"
WYNKIV="${WYNKIV:-$BUILD/bin/wynkiv}"
T=$(mktemp -d /tmp/kiv-bench-XXXXXX)
PG_STARTED=
trap '[ -z "$PG_STARTED" ] || "$(dirname "$0")/../scripts/pg-test-server.sh" stop "$T/pg.uri" >/dev/null 2>&1; rm -rf "$T"' EXIT
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"

# The median of the wall times of N runs of a command, in milliseconds.
median_ms() {
    local n=$1
    shift
    local times=()
    for ((i = 0; i < n; i++)); do
        local t0 t1
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

peak_kb() {
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'
}

# 1. kiv start.
mkdir -p "$T/small/Letters"
for i in 1 2 3 4 5; do echo "letter $i" >"$T/small/Letters/l$i.txt"; done
"$KIV" --catalogue "$T/cat" init >/dev/null
"$KIV" --catalogue "$T/cat" drivemap add Office "$T/small" >/dev/null
"$KIV" --catalogue "$T/cat" populate Office --yes >/dev/null
kiv_ms=$(median_ms 31 "$KIV" --catalogue "$T/cat" docs Office Letters)
sql_ms=$(median_ms 31 sqlite3 "$T/cat/kiv.db" 'SELECT "File name" FROM "Documents" LIMIT 1')
ver_ms=$(median_ms 31 "$KIV" --version)
echo "kiv docs: ${kiv_ms} ms, $(peak_kb "$KIV" --catalogue "$T/cat" docs Office Letters) KB peak;" \
    "sqlite3 one row: ${sql_ms} ms, $(peak_kb sqlite3 "$T/cat/kiv.db" 'SELECT 1') KB;" \
    "ratio $(ratio "$kiv_ms" "$sql_ms") (target <= 5); kiv --version: ${ver_ms} ms"

# 2. Population against find.
can_drop=0
if [ -w /proc/sys/vm/drop_caches ]; then can_drop=1; fi
drop() { sync; echo 3 >/proc/sys/vm/drop_caches; }
# A new catalogue in directory cat with one drive map name over tree.
fresh_catalogue() {
    local cat=$1 name=$2 tree=$3
    rm -rf "$cat"
    "$KIV" --catalogue "$cat" init >/dev/null
    "$KIV" --catalogue "$cat" drivemap add "$name" "$tree" >/dev/null
}
# The median of three first populations of tree, each into a new catalogue (the last one stays).
first_population_ms() {
    local cat=$1 name=$2 tree=$3
    local times=()
    for run in 1 2 3; do
        fresh_catalogue "$cat" "$name" "$tree"
        times+=("$(median_ms 1 "$KIV" --catalogue "$cat" populate "$name" --yes)")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 2p
}
populate_vs_find() {
    local name=$1 tree=$2
    local cat="$T/pop-$name"
    find "$tree" -printf '%s %T@ %p\n' >/dev/null 2>&1 || true
    local f1 p1 p2 f2
    f1=$(median_ms 3 find "$tree" -printf '%s %T@ %p\n')
    p1=$(first_population_ms "$cat" "$name" "$tree")
    p2=$(median_ms 3 "$KIV" --catalogue "$cat" populate "$name")
    f2=$(median_ms 3 find "$tree" -printf '%s %T@ %p\n')
    local fw
    fw=$(awk -v a="$f1" -v b="$f2" 'BEGIN {print (a < b ? a : b)}')
    echo "$name warm: find ${fw} ms; first population ${p1} ms ($(ratio "$p1" "$fw")x, target <= 1.5);" \
        "unchanged re-population ${p2} ms ($(ratio "$p2" "$fw")x, target <= 1.2)"
    if [ "$can_drop" = 1 ]; then
        fresh_catalogue "$cat" "$name" "$tree"
        drop
        local fc pc
        fc=$(median_ms 1 find "$tree" -printf '%s %T@ %p\n')
        drop
        pc=$(median_ms 1 "$KIV" --catalogue "$cat" populate "$name" --yes)
        echo "$name cold: find ${fc} ms; first population ${pc} ms ($(ratio "$pc" "$fc")x, target <= 1.3)"
    fi
}
corpus="$BUILD/bench-corpus/files-20000"
if [ -d "$corpus" ]; then
    populate_vs_find corpus "$corpus"
else
    echo "corpus: $corpus is made by bench_population; run it first"
fi
if [ "${BENCH_SKIP_USR:-0}" != 1 ]; then
    populate_vs_find usr /usr
fi

# 3. wynkiv's first window.
if [ -x "$WYNKIV" ] && command -v Xvfb >/dev/null && command -v xwininfo >/dev/null; then
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    shown=()
    for run in 1 2 3; do
        rm -rf "$T/gui"
        t0=$(date +%s%N)
        DISPLAY=$display QTWEBENGINE_DISABLE_SANDBOX=1 "$WYNKIV" --catalogue "$T/gui" --no-splash >/dev/null 2>&1 &
        app=$!
        until DISPLAY=$display xwininfo -name WynKiv 2>/dev/null | grep -q IsViewable; do
            sleep 0.005
            if (($(date +%s%N) - t0 > 30000000000)); then break; fi
        done
        t1=$(date +%s%N)
        shown+=($(((t1 - t0) / 1000000)))
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
    done
    kill "$xvfb" 2>/dev/null || true
    echo "wynkiv main window shown after: ${shown[*]} ms (target <= 1000)"
fi

# 4. Peak memory of a population as the tree grows.
peak_population() {
    local name=$1 tree=$2
    local cat="$T/mem-$name"
    fresh_catalogue "$cat" "$name" "$tree"
    local entries load0 out
    entries=$(find "$tree" | wc -l)
    load0=$(cut -d' ' -f1 /proc/loadavg)
    out=$(/usr/bin/time -f '%M %e' "$KIV" --catalogue "$cat" populate "$name" --yes 2>&1 >/dev/null | tail -1)
    echo "populate $name: $entries entries, peak $((${out% *} / 1024)) MB, ${out#* } s" \
        "(load $load0 -> $(cut -d' ' -f1 /proc/loadavg))"
    rm -rf "$cat"
}
if [ -d "$corpus" ]; then
    peak_population corpus "$corpus"
fi
if [ "${KIV_BENCH_BIG:-0}" = 1 ]; then
    trees=${KIV_BENCH_TREES:-/tmp/kiv-bench-trees}
    tool=${KIV_CORPUS_TOOL:-"$(cd "$(dirname "$0")" && pwd)/../../shared/tools/make_corpus.py"}
    mkdir -p "$trees"
    if [ ! -f "$trees/t200k.done" ]; then
        rm -rf "$trees/t200k"
        python3 "$tool" "$trees/t200k" --files 200000 --zero --seed 1 >/dev/null
        touch "$trees/t200k.done"
    fi
    if [ ! -f "$trees/t1m.done" ]; then
        rm -rf "$trees/t1m"
        mkdir -p "$trees/t1m"
        for part in 1 2 3 4 5; do cp -al "$trees/t200k" "$trees/t1m/part$part"; done
        touch "$trees/t1m.done"
    fi
    peak_population t200k "$trees/t200k"
    peak_population t1m "$trees/t1m"
fi

# 5. Population into a catalogue on a PostgreSQL server against population into kiv.db: the
#    server of KIV_TEST_PG, else a throw-away one of scripts/pg-test-server.sh.
populate_server_vs_file() {
    local tree=$1 server=${KIV_TEST_PG:-}
    if [ -z "$server" ]; then
        "$(dirname "$0")/../scripts/pg-test-server.sh" start "$T/pg.uri" >/dev/null || return 0
        PG_STARTED=1
        server=$(cat "$T/pg.uri")
    fi
    local schema="kivbench_$$" sep='?'
    case "$server" in *\?*) sep='&' ;; esac
    local uri="$server${sep}options=-csearch_path%3D$schema"
    psql -q "$server" -c "CREATE SCHEMA $schema"
    fresh_catalogue "$T/srv-file" corpus "$tree"
    "$KIV" migrate "$T/srv-file" "$uri" >/dev/null
    sed -n 's/^TablePassword=//p' "$T/srv-file/wynkiv.ini" | "$KIV" --catalogue "$T/srv-ws" connect "$uri" >/dev/null
    local load0 f1 s1 f2 s2
    load0=$(cut -d' ' -f1 /proc/loadavg)
    f1=$(median_ms 1 "$KIV" --catalogue "$T/srv-file" populate corpus --yes)
    s1=$(median_ms 1 "$KIV" --catalogue "$T/srv-ws" populate corpus --yes)
    # median_ms ignores exit statuses: one checked run of each first.
    "$KIV" --catalogue "$T/srv-file" populate corpus >/dev/null
    "$KIV" --catalogue "$T/srv-ws" populate corpus >/dev/null
    f2=$(median_ms 3 "$KIV" --catalogue "$T/srv-file" populate corpus)
    s2=$(median_ms 3 "$KIV" --catalogue "$T/srv-ws" populate corpus)
    echo "populate corpus on a server: first ${s1} ms against ${f1} ms into kiv.db ($(ratio "$s1" "$f1")x," \
        "target <= 2); unchanged ${s2} ms against ${f2} ms ($(ratio "$s2" "$f2")x)" \
        "(load $load0 -> $(cut -d' ' -f1 /proc/loadavg))"
    psql -q "$server" -c "DROP SCHEMA $schema CASCADE" >/dev/null 2>&1
}
if [ -d "$corpus" ] && command -v psql >/dev/null; then
    populate_server_vs_file "$corpus"
fi

#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests of the PostgreSQL catalogue.
#
#   scripts/pg-test-server.sh start [URI_FILE]   initdb in a new temporary directory, start the
#                                               server on 127.0.0.1 at a free port, write its
#                                               connection URI to URI_FILE (build/pg-test.uri)
#   scripts/pg-test-server.sh stop [URI_FILE]    stop that server and remove its directory and
#                                               URI_FILE
#
# The server listens on the loopback address only, keeps its unix socket in its own directory and
# trusts every local connection: it holds nothing but test data and lives as long as one test run.
# Its superuser is "kivtest". initdb refuses to run as root, so under root the server runs as the
# user "nobody" (override with KIV_PG_RUN_AS).
set -euo pipefail

cd "$(dirname "$0")/.."
ACTION="${1:-}"
URI_FILE="${2:-build/pg-test.uri}"
STATE_FILE="$URI_FILE.dir"
SUPERUSER=kivtest

pg_bin() {
    local dir
    for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
            echo "$dir"
            return 0
        fi
    done
    if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
        dirname "$(command -v initdb)"
        return 0
    fi
    echo "pg-test-server: initdb and pg_ctl not found (install postgresql)" >&2
    return 1
}

# Runs a command as the server's owner: the current user, or KIV_PG_RUN_AS (nobody) under root.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "${KIV_PG_RUN_AS:-nobody}" -- "$@"
    else
        "$@"
    fi
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

start() {
    if [ -f "$STATE_FILE" ]; then
        stop
    fi
    local bin dir port
    bin="$(pg_bin)"
    dir="$(mktemp -d /tmp/kiv-pg-test.XXXXXX)"
    chmod 0755 "$dir"
    mkdir -p "$dir/data" "$dir/socket"
    if [ "$(id -u)" -eq 0 ]; then
        chown -R "${KIV_PG_RUN_AS:-nobody}" "$dir"
    fi
    mkdir -p "$(dirname "$URI_FILE")"
    echo "$dir" >"$STATE_FILE"
    as_owner "$bin/initdb" -D "$dir/data" -U "$SUPERUSER" --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
        >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        exit 1
    }
    # A port can be taken between the choice and the start: try a few.
    for _ in 1 2 3 4 5; do
        port="$(free_port)"
        if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/socket -c fsync=off -c max_connections=200" \
            start >/dev/null; then
            echo "postgresql://$SUPERUSER@127.0.0.1:$port/postgres" >"$URI_FILE"
            cat "$URI_FILE"
            return 0
        fi
    done
    cat "$dir/server.log" >&2
    exit 1
}

stop() {
    if [ ! -f "$STATE_FILE" ]; then
        rm -f "$URI_FILE"
        return 0
    fi
    local bin dir
    bin="$(pg_bin)"
    dir="$(cat "$STATE_FILE")"
    if [ -d "$dir/data" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    case "$dir" in
    /tmp/kiv-pg-test.*) rm -rf "$dir" ;;
    esac
    rm -f "$STATE_FILE" "$URI_FILE"
}

case "$ACTION" in
start) start ;;
stop) stop ;;
*)
    echo "usage: $0 start|stop [URI_FILE]" >&2
    exit 2
    ;;
esac

# Sourced by the command-line tests of a catalogue on a server: without the test server of
# KIV_TEST_PG (make test starts one) the script is skipped (exit 77), or failed under CI=true;
# with it, new_server_schema NAME makes the schema NAME and sets URI to its address.
if [[ -z "${KIV_TEST_PG:-}" ]]; then
    if [[ "${CI:-}" == true ]]; then
        echo "KIV_TEST_PG names no PostgreSQL server, which CI requires (make test starts one)"
        exit 1
    fi
    echo "skipped: KIV_TEST_PG is not set"
    exit 77
fi
new_server_schema() {
    psql -q "$KIV_TEST_PG" -c "CREATE SCHEMA $1"
    local sep='?'
    case "$KIV_TEST_PG" in *\?*) sep='&' ;; esac
    URI="$KIV_TEST_PG${sep}options=-csearch_path%3D$1"
}

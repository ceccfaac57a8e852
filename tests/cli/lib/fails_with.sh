# Sourced by the command-line tests: fails_with MESSAGE ARGS... runs kiv ARGS (the script's own
# kiv function) and passes only when it fails with exactly "kiv: MESSAGE" on a line of its own.
# The error text goes to "$T/err".
fails_with() {
    local expected="$1"
    shift
    if kiv "$@" 2>"$T/err"; then
        echo "no error for $*"
        exit 1
    fi
    grep -qxF "kiv: $expected" "$T/err" || {
        cat "$T/err"
        exit 1
    }
}

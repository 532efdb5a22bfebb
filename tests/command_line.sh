#!/usr/bin/env bash
# The command line's contract: real_window.sh-style checks of exit codes and output.
set -uo pipefail
cli=$1
failures=0
check() {  # check NAME EXPECTED_STATUS EXPECTED_STDOUT_PATTERN -- ARGS...
    local name=$1 status=$2 pattern=$3; shift 4
    local out rc
    out=$("$cli" "$@" 2>/tmp/cli_err.$$); rc=$?
    if [ "$rc" -ne "$status" ] || ! grep -qE -- "$pattern" <<<"$out$(cat /tmp/cli_err.$$)"; then
        echo "FAIL $name: status $rc, output: $out $(cat /tmp/cli_err.$$)"
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
    rm -f /tmp/cli_err.$$
}
check version 0 '^zorvaneseo-cli 2\.1\.0$' -- --version
check help 0 'Usage: zorvaneseo-cli' -- --help
check "no arguments is a usage error" 2 'Usage:' --
check "unknown option is a usage error" 2 'Usage:' -- --bogus
[ "$failures" -eq 0 ]

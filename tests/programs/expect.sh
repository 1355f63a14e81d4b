#!/bin/sh
# Runs a built program and checks what a shell sees of it: its exit status, a line of its standard
# output, and nothing on standard error.
#   expect.sh STATUS PATTERN PROGRAM [ARG...]     PATTERN: an extended regular expression for one line
status=$1 pattern=$2
shift 2
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err"
got=$?
failed=0
if [ "$got" -ne "$status" ]; then
    echo "FAIL: $* ended with status $got, expected $status"
    failed=1
fi
if ! grep -Eq -- "$pattern" "$out"; then
    echo "FAIL: no line of the output matches: $pattern"
    failed=1
fi
if [ -s "$err" ]; then
    echo "FAIL: something on standard error"
    failed=1
fi
echo "--- standard output"; cat "$out"
echo "--- standard error"; cat "$err"
exit $failed

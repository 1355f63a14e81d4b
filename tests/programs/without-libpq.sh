#!/bin/sh
# The PostgreSQL client library is opened only when a plant database is named: neither program
# needs it to start, and a station whose library cannot be loaded still does its work, keeps its
# line in the file for later delivery, and says why on standard error.
#   without-libpq.sh TARVO TARVO_CLI
window=$1 cli=$2
failed=0
for program in "$window" "$cli"; do
    if readelf -d "$program" | grep -q 'NEEDED.*libpq'; then
        echo "FAIL: $program loads libpq at its start"
        failed=1
    fi
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/lib" "$dir/state"
echo "not a library" >"$dir/lib/libpq.so.5"
LD_LIBRARY_PATH="$dir/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" XDG_STATE_HOME="$dir/state" \
    TARVO_RECORD_DATABASE=postgresql://station3@db.invalid/tarvo \
    "$cli" --demo read >"$dir/out" 2>"$dir/err"
got=$?
[ "$got" -eq 0 ] || { echo "FAIL: tarvo-cli ended with status $got, expected 0"; failed=1; }
grep -q "Connected" "$dir/out" || { echo "FAIL: the sensor was not read"; failed=1; }
grep -q '^tarvo-cli: service record: TARVO_RECORD_DATABASE names a plant database, but the PostgreSQL client library cannot be loaded: ' "$dir/err" ||
    { echo "FAIL: standard error does not say that libpq cannot be loaded"; failed=1; }
lines=$(wc -l <"$dir/state/tarvo/service-record.jsonl" 2>/dev/null || echo 0)
[ "$lines" -eq 1 ] || { echo "FAIL: the record holds $lines lines, expected 1"; failed=1; }
echo "--- standard output"; cat "$dir/out"
echo "--- standard error"; cat "$dir/err"
exit $failed

#!/bin/sh
# The window finds its English catalogue: started offscreen on the simulated sensor, it saves its
# picture and says nothing of a catalogue it could not find.
#   window-english.sh TARVO
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
QT_QPA_PLATFORM=offscreen "$1" --demo --screenshot "$out/window.png" >"$out/out" 2>"$out/err"
status=$?
failed=0
[ "$status" -eq 0 ] || { echo "FAIL: $1 ended with status $status"; failed=1; }
[ -s "$out/window.png" ] || { echo "FAIL: no picture of the window"; failed=1; }
if grep -q "catalogue" "$out/err"; then
    echo "FAIL: the window did not find its catalogue"
    failed=1
fi
echo "--- standard error"; cat "$out/err"
exit $failed

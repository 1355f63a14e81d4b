#!/usr/bin/env bash
# Builds the Debian packages a second time from the same source snapshot, in another folder at
# another depth, with another umask, time zone and locale, and compares them byte for byte with
# those check-package.sh built.
#   check-reproducible.sh OUT_DIR          (check-package.sh's: source.tar and build/)
set -euo pipefail

out=$(cd "$1" && pwd)
first=$out/build
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=tests/package/package-lib.sh
. "$here/package-lib.sh"
require_tools dpkg-buildpackage dpkg-deb cmp

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
second=$work/another/folder/deeper/down
(umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build_packages "$out/source.tar" "$second") || exit 1

failures=0
shopt -s nullglob
debs=("$first"/*.deb)
[ ${#debs[@]} -gt 0 ] || { echo "FAIL: no packages in $first"; exit 1; }
for deb in "${debs[@]}"; do
  name=$(basename "$deb")
  if [ ! -f "$second/$name" ]; then
    echo "FAIL: the second build made no $name"
    failures=$((failures + 1))
  elif cmp -s "$deb" "$second/$name"; then
    echo "identical: $name"
  else
    echo "FAIL: $name differs between $first and $second"
    # Which files differ, to start from (diffoscope shows how).
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$second/$name") || true
    diff <(dpkg-deb -I "$deb") <(dpkg-deb -I "$second/$name") || true
    mkdir -p "$work/a" "$work/b"
    dpkg-deb -e "$deb" "$work/a/$name" && dpkg-deb -e "$second/$name" "$work/b/$name"
    diff "$work/a/$name/md5sums" "$work/b/$name/md5sums" || true
    failures=$((failures + 1))
  fi
done
extra=$(cd "$second" && ls -1 -- *.deb | while read -r name; do [ -f "$first/$name" ] || echo "$name"; done)
[ -z "$extra" ] || { echo "FAIL: only the second build made: $extra"; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "both builds gave the same ${#debs[@]} packages, byte for byte"

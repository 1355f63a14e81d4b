#!/usr/bin/env bash
# Builds the Debian package from a build tree into a temporary folder and checks it as a
# technician's system would see it: what it holds, that the installed programs start, and that
# desktop-file-validate, appstreamcli and lintian accept it (an E: from lintian fails, a W: is shown).
#   check-package.sh BUILD_DIR VERSION PROGRAM...
set -euo pipefail

build=$1 version=$2
shift 2
programs=("$@")

for tool in cpack dpkg-deb desktop-file-validate appstreamcli lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (scripts/setup installs it)"
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; echo "FAIL: cpack could not build the package"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one package, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "tarvo_${version}_${arch}.deb" ] || fail "package file is named $(basename "$deb")"
echo "package: $(basename "$deb")"

# --- Control fields ---
[ "$(dpkg-deb -f "$deb" Package)" = tarvo ] || fail "package name is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = electronics ] || fail "section is $(dpkg-deb -f "$deb" Section)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libftdi1-2; do
  [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done

# --- Contents ---
dpkg-deb -c "$deb" | awk '{print $1, $NF}' | sed 's| \./| /|' >"$work/contents"
expect() { # MODE PATH
  grep -qxF -- "$1 $2" "$work/contents" || fail "package lacks $2 with mode $1"
}
for p in "${programs[@]}"; do
  expect -rwxr-xr-x "/usr/bin/$p"
  expect -rw-r--r-- "/usr/share/man/man1/$p.1.gz"
done
expect -rw-r--r-- /lib/udev/rules.d/70-tarvo-ftdi.rules
expect -rw-r--r-- /usr/share/applications/tarvo.desktop
expect -rw-r--r-- /usr/share/icons/hicolor/scalable/apps/tarvo.svg
for size in 16 22 24 32 48 64 128 256; do
  expect -rw-r--r-- "/usr/share/icons/hicolor/${size}x${size}/apps/tarvo.png"
done
expect -rw-r--r-- /usr/share/doc/tarvo/copyright
expect -rw-r--r-- /usr/share/doc/tarvo/changelog.gz
metainfos=$(grep -c '^-.* /usr/share/metainfo/.*\.metainfo\.xml$' "$work/contents" || true)
[ "$metainfos" = 1 ] || fail "expected one metainfo file, found $metainfos"
if grep -v '^d' "$work/contents" | grep -v ' /usr/\| /lib/udev/rules\.d/'; then
  fail "files outside /usr and the udev rules folder (above)"
fi

# --- The unpacked tree ---
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
for s in postinst postrm; do
  grep -q 'udevadm control --reload-rules' "$work/control/$s" || fail "$s does not reload the udev rules"
done
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null | head -1)
[ -n "$metainfo" ] || { echo "FAIL: no metainfo to check"; exit 1; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "metainfo names no GPL-3.0-or-later"
grep -q '^License: GPL-3.0-or-later' "$root/usr/share/doc/tarvo/copyright" || fail "copyright names no GPL-3.0-or-later"
zcat "$root/usr/share/doc/tarvo/changelog.gz" | head -1 | grep -q "^tarvo ($version) " \
  || fail "changelog does not start with version $version"

# Every PNG icon has the pixel size of its folder.
for png in "$root"/usr/share/icons/hicolor/*x*/apps/tarvo.png; do
  folder=$(basename "$(dirname "$(dirname "$png")")")
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "${w}x${h}" = "$folder" ] || fail "icon in $folder is ${w}x${h}"
done

# The installed programs start (stripped, no build-tree paths needed).
[ "$("$root/usr/bin/tarvo" --version)" = "tarvo $version" ] || fail "installed tarvo --version"
"$root/usr/bin/tarvo-sim" --help | grep -q -- '--listen' || fail "installed tarvo-sim --help"

# --- Validators ---
# desktop-file-validate passes hints with status 0: anything it says counts.
desktop_says=$(desktop-file-validate "$root/usr/share/applications/tarvo.desktop" 2>&1) \
  && [ -z "$desktop_says" ] || fail "desktop-file-validate: $desktop_says"
# --strict: warnings and infos fail as well; validate-tree also finds the desktop entry it launches.
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree"

lintian_ok=1
lintian --no-cfg --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_ok=0
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$lintian_ok" = 1 ] || fail "lintian reports errors or could not check the package"
if grep -q '^W: ' "$work/lintian.log"; then echo "note: lintian warnings above"; fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "package checks passed"

#!/usr/bin/env bash
# Builds the Debian packages with dpkg-buildpackage from a snapshot of the source tree and checks them as
# a station's administrator and a Debian maintainer would: the three packages and their debug
# symbols, what each holds, their dependencies (the headless one pulls no graphical library), the
# hardening of the programs, that the unpacked programs find their catalogue, the validators, and
# lintian --pedantic. Installs nothing on this machine.
#   check-package.sh SOURCE_DIR OUT_DIR VERSION
# The source snapshot and the packages stay in OUT_DIR (check-reproducible.sh builds the same
# snapshot again and compares).
set -euo pipefail
export LC_ALL=C  # one sort order for the lists compared below

source_dir=$(cd "$1" && pwd) out=$2 version=$3
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=tests/package/package-lib.sh
. "$here/package-lib.sh"

require_tools dpkg-buildpackage dh dpkg-deb dpkg-parsechangelog apt-cache readelf msgfmt \
  desktop-file-validate appstreamcli lintian

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

changelog_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] \
  || fail "debian/changelog is at version $changelog_version, the program at $version"

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

snapshot_source "$source_dir" "$out/source.tar"
build_packages "$out/source.tar" "$out/build" || exit 1
arch=$(dpkg --print-architecture)
cd "$out/build"

# --- The packages built -------------------------------------------------------------------------------
expected_debs="tarvo-cli-dbgsym_${version}_${arch}.deb
tarvo-cli_${version}_${arch}.deb
tarvo-common_${version}_all.deb
tarvo-dbgsym_${version}_${arch}.deb
tarvo_${version}_${arch}.deb"
built_debs=$(ls -1 -- *.deb | sort)
[ "$built_debs" = "$expected_debs" ] \
  || fail "packages built: $(tr '\n' ' ' <<<"$built_debs"), expected: $(tr '\n' ' ' <<<"$expected_debs")"
for deb in $expected_debs; do
  [ -f "$deb" ] || { echo "FAIL: $deb was not built"; exit 1; }
done
window=tarvo_${version}_${arch}.deb
headless=tarvo-cli_${version}_${arch}.deb
common=tarvo-common_${version}_all.deb

field() { dpkg-deb -f "$1" "$2"; }
for deb in "$window" "$headless" "$common"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$deb: version $(field "$deb" Version)"
  [ "$(field "$deb" Section)" = electronics ] || fail "$deb: section $(field "$deb" Section)"
done
[ "$(field "$common" Architecture)" = all ] || fail "tarvo-common is not Architecture: all"

# --- What each package holds: exactly these files, with these modes -----------------------------------
contents() { # DEB: "MODE PATH" of every file and link, folders left out
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $1, $6}' | sed 's| \./| /|' | sort
}
contents "$window" >"$work/window.have"
sort >"$work/window.want" <<EOF
-rwxr-xr-x /usr/bin/tarvo
-rw-r--r-- /usr/share/applications/tarvo.desktop
-rw-r--r-- /usr/share/doc/tarvo/README.md.gz
-rw-r--r-- /usr/share/doc/tarvo/changelog.gz
-rw-r--r-- /usr/share/doc/tarvo/copyright
-rw-r--r-- /usr/share/man/man1/tarvo.1.gz
-rw-r--r-- /usr/share/metainfo/org.example.velmar.tarvo.metainfo.xml
EOF
contents "$headless" >"$work/headless.have"
sort >"$work/headless.want" <<EOF
-rwxr-xr-x /usr/bin/tarvo-cli
-rwxr-xr-x /usr/bin/tarvo-sim
-rw-r--r-- /usr/share/doc/tarvo-cli/README.md.gz
-rw-r--r-- /usr/share/doc/tarvo-cli/changelog.gz
-rw-r--r-- /usr/share/doc/tarvo-cli/copyright
-rw-r--r-- /usr/share/man/man1/tarvo-cli.1.gz
-rw-r--r-- /usr/share/man/man1/tarvo-sim.1.gz
-rw-r--r-- /usr/share/tarvo-cli/tarvo-cli.schema.json
EOF
contents "$common" >"$work/common.have"
{
  echo "-rw-r--r-- /lib/udev/rules.d/70-tarvo-ftdi.rules"
  echo "-rw-r--r-- /usr/share/doc/tarvo-common/changelog.gz"
  echo "-rw-r--r-- /usr/share/doc/tarvo-common/copyright"
  echo "-rw-r--r-- /usr/share/icons/hicolor/scalable/apps/tarvo.svg"
  for size in 16 22 24 32 48 64 128 256; do
    echo "-rw-r--r-- /usr/share/icons/hicolor/${size}x${size}/apps/tarvo.png"
  done
  echo "-rw-r--r-- /usr/share/locale/en/LC_MESSAGES/default.mo"
  echo "-rw-r--r-- /usr/share/metainfo/org.example.velmar.tarvo.adapters.metainfo.xml"
  echo "-rw-r--r-- /usr/share/tarvo/service-record.sql"
} | sort >"$work/common.want"
for p in window headless common; do
  if ! diff -u "$work/$p.want" "$work/$p.have" >"$work/$p.diff"; then
    cat "$work/$p.diff"
    fail "the $p package holds other files than expected (- expected, + found)"
  fi
done

# --- Dependencies ------------------------------------------------------------------------------------
depends_of() { field "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//; /^$/d'; }
has() { # LIST NAME
  grep -qx -- "$2" <<<"$1"
}
window_depends=$(depends_of "$window")
headless_depends=$(depends_of "$headless")
for lib in tarvo-common libqt6widgets6 libqt6svg6 libftdi1-2 libpq5; do
  has "$window_depends" "$lib" || fail "tarvo does not depend on $lib: $(field "$window" Depends)"
done
for lib in tarvo-common libqt6core6 libftdi1-2 libpq5; do
  has "$headless_depends" "$lib" || fail "tarvo-cli does not depend on $lib: $(field "$headless" Depends)"
done
for deb in "$window" "$headless"; do
  [[ $(field "$deb" Depends) == *"tarvo-common (= $version)"* ]] || fail "$deb: tarvo-common not at the same version"
  [[ $(field "$deb" Suggests) == *ftdi-eeprom* ]] || fail "$deb does not suggest ftdi-eeprom"
done
[ -z "$(field "$common" Depends | tr -d ' ')" ] || fail "tarvo-common depends on $(field "$common" Depends)"

# Everything a headless station would install for tarvo-cli, followed through all dependencies in
# this machine's package lists: no widget, GUI, X, GL, font or input library among them.
gui='^(libqt6(gui|widgets|svg|opengl|xcbqpa)|qt6-qpa-plugins|libx11|libxcb|libxkb|libxext|libxrender|libxi[0-9]|libgl(1|x|vnd|api|es)|libegl|libgbm|libdrm|libvulkan|libwayland|libfontconfig|libfreetype|libharfbuzz|libpng|libinput|libmtdev|libwacom|libxcursor|libice|libsm[0-9])'
mapfile -t libraries < <(grep -v '^tarvo-common$' <<<"$headless_depends")
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
            --no-replaces --no-enhances "${libraries[@]}" 2>/dev/null \
          | grep -v '^ ' | sed 's/:.*//' | sort -u)
[ -n "$closure" ] || fail "apt-cache could not follow tarvo-cli's dependencies"
echo "tarvo-cli pulls $(wc -l <<<"$closure") packages besides tarvo-common"
if grep -E "$gui" <<<"$closure" >"$work/gui-pulled"; then
  fail "tarvo-cli pulls graphical libraries: $(tr '\n' ' ' <"$work/gui-pulled")"
fi
grep -Eq "$gui" <<<"$window_depends" || fail "the pattern of graphical libraries finds none in tarvo's dependencies"

# --- The unpacked tree --------------------------------------------------------------------------------
root=$work/root
for deb in "$window" "$headless" "$common"; do dpkg-deb -x "$deb" "$root"; done
dpkg-deb -e "$common" "$work/control"
for s in postinst postrm; do
  grep -q 'udevadm control --reload-rules' "$work/control/$s" || fail "tarvo-common's $s does not reload the udev rules"
done

# The programs: stripped into their debug symbols package, hardened, and the headless ones free of
# any graphical library.
for program in tarvo tarvo-cli tarvo-sim; do
  binary=$root/usr/bin/$program
  headers=$(readelf -d -h -S -n "$binary")
  grep -q 'BIND_NOW' <<<"$headers" || fail "$program is not linked with bind-now"
  grep -q 'Type: *DYN' <<<"$headers" || fail "$program is not position independent"
  grep -q ' \.symtab ' <<<"$headers" && fail "$program still has its symbol table"
  grep -q ' \.comment ' <<<"$headers" && fail "$program still has a .comment section"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -q '_chk@' <<<"$symbols" || fail "$program uses no fortified functions"
  build_id=$(grep -o 'Build ID: [0-9a-f]*' <<<"$headers" | awk '{print $3}')
  dbgsym=tarvo-dbgsym_${version}_${arch}.deb
  [ "$program" = tarvo ] || dbgsym=tarvo-cli-dbgsym_${version}_${arch}.deb
  grep -q "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug$" <<<"$(dpkg-deb -c "$dbgsym")" \
    || fail "$program's debug symbols (build ID $build_id) are not in $dbgsym"
done
for program in tarvo-cli tarvo-sim; do
  if grep -Ei 'NEEDED.*(Qt6(Gui|Widgets|Svg)|libX|libxcb|libGL|libEGL|fontconfig|freetype)' <<<"$(readelf -d "$root/usr/bin/$program")"; then
    fail "$program links a graphical library (above)"
  fi
done

# The catalogue: the one locale/en.po compiles to, found where it is installed.
msgfmt -o "$work/default.mo" "$source_dir/locale/en.po"
cmp -s "$work/default.mo" "$root/usr/share/locale/en/LC_MESSAGES/default.mo" \
  || fail "the installed catalogue is not the one locale/en.po compiles to"
[ "$("$root/usr/bin/tarvo" --version)" = "tarvo $version" ] || fail "unpacked tarvo --version"
[ "$("$root/usr/bin/tarvo-sim" --version)" = "tarvo-sim $version" ] || fail "unpacked tarvo-sim --version"
# The window's preferences and service record go into this home; nothing is unpacked into its cache.
shown=$(env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME HOME="$work/home" QT_QPA_PLATFORM=offscreen \
          "$root/usr/bin/tarvo" --demo --screenshot "$work/window.png" 2>&1) \
  || fail "unpacked tarvo could not show its window: $shown"
[[ $shown != *catalogue* ]] || fail "unpacked tarvo did not find its catalogue: $shown"
[ ! -e "$work/home/.cache" ] || fail "unpacked tarvo wrote into the cache: $(find "$work/home/.cache")"
listed=$("$root/usr/bin/tarvo-cli" --demo --no-record list 2>&1) || true
[[ $listed == *"1 adapter found:"* ]] || fail "unpacked tarvo-cli does not list the simulated sensor: $listed"

metainfo=$root/usr/share/metainfo/org.example.velmar.tarvo.metainfo.xml
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
for m in "$root"/usr/share/metainfo/*.xml; do
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$m" || fail "$(basename "$m") names no GPL-3.0-or-later"
  for id in 6001 6015; do
    grep -q "<modalias>usb:v0403p${id}d\*</modalias>" "$m" || fail "$(basename "$m") does not announce 0403:$id"
  done
done
for p in tarvo tarvo-cli tarvo-common; do
  grep -q '^License: GPL-3.0-or-later' "$root/usr/share/doc/$p/copyright" || fail "$p's copyright names no GPL-3.0-or-later"
  zcat "$root/usr/share/doc/$p/changelog.gz" | sed -n 1p | grep -q "^tarvo ($version) " \
    || fail "$p's changelog does not start with version $version"
done

# Every PNG icon has the pixel size of its folder.
for png in "$root"/usr/share/icons/hicolor/*x*/apps/tarvo.png; do
  folder=$(basename "$(dirname "$(dirname "$png")")")
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "${w}x${h}" = "$folder" ] || fail "icon in $folder is ${w}x${h}"
done

# --- Validators -------------------------------------------------------------------------------------
# desktop-file-validate passes hints with status 0: anything it says counts.
desktop_says=$(desktop-file-validate "$root/usr/share/applications/tarvo.desktop" 2>&1) \
  && [ -z "$desktop_says" ] || fail "desktop-file-validate: $desktop_says"
# --strict: warnings and infos fail as well; validate-tree also finds the desktop entry it launches.
for m in "$root"/usr/share/metainfo/*.xml; do
  appstreamcli validate --no-net --strict "$m" || fail "appstreamcli validate $(basename "$m")"
done
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree"

check_lintian "$out/build/tarvo_${version}_${arch}.changes" || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "package checks passed"

# shellcheck shell=bash
# Helpers of the package checks (sourced): tools, a snapshot of the source tree, building the
# packages from it, and lintian's verdict.

require_tools() { # TOOL...
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "FAIL: $tool is missing (scripts/setup installs it)"
      exit 1
    fi
  done
}

# Packs the tree as git sees it (tracked and new files, nothing ignored: no build folders), or, out
# of a git checkout, everything but the build folders and what an earlier package build left.
snapshot_source() { # SOURCE_DIR TAR_FILE
  if git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$1" && git ls-files -z --cached --others --exclude-standard \
       | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
       | tar --null -T - -cf "$2")
  else
    tar -C "$1" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./debian/tmp \
      --exclude=./debian/.debhelper --exclude=./debian/tarvo --exclude=./debian/tarvo-cli \
      --exclude=./debian/tarvo-common --exclude=./debian/files --exclude='./debian/*.substvars' \
      --exclude=./debian/debhelper-build-stamp -cf "$2" .
  fi
}

# Builds the binary packages into DEST_DIR from the source snapshot, unpacked in DEST_DIR/src and
# removed afterwards; the log stays as DEST_DIR/build.log.
build_packages() { # TAR_FILE DEST_DIR
  local dest=$2
  mkdir -p "$dest/src"
  tar -xf "$1" -C "$dest/src"
  echo "building the packages in $dest"
  if ! (cd "$dest/src" && dpkg-buildpackage -b -us -uc -j2) >"$dest/build.log" 2>&1; then
    tail -n 60 "$dest/build.log"
    echo "FAIL: dpkg-buildpackage could not build the packages (log: $dest/build.log)"
    return 1
  fi
  rm -rf "$dest/src"
}

# The info and pedantic tags lintian still reports, each with the reason it stays:
# PACKAGE TAG CONTEXT|REASON   (CONTEXT: the start of what lintian prints after the tag)
lintian_explained() {
  cat <<'EOF'
tarvo spelling-error-in-binary Programm Program|"Programm" is a German message id: the program's texts are German ids that the English catalogue translates, and the id is the catalogue's key
EOF
}

# Runs lintian --pedantic on the changes file: any error or warning fails, and so does an info or
# pedantic tag that lintian_explained does not explain.
check_lintian() { # CHANGES_FILE
  local log ok=0 unexplained=0 line level package tag context explained
  log=$(lintian --no-cfg --pedantic --display-info --fail-on none "$1" 2>&1) || {
    echo "$log"
    echo "FAIL: lintian could not check the packages"
    return 1
  }
  log=$(grep -v 'running with root privileges' <<<"$log" || true)
  [ -z "$log" ] || echo "$log"
  while IFS= read -r line; do
    [[ $line =~ ^([EWIP]):\ ([^:]+):\ ([^ ]+)\ ?(.*)$ ]] || continue
    level=${BASH_REMATCH[1]} package=${BASH_REMATCH[2]} tag=${BASH_REMATCH[3]} context=${BASH_REMATCH[4]}
    package=${package% binary}
    package=${package% source}
    if [ "$level" = E ] || [ "$level" = W ]; then
      echo "FAIL: lintian: $line"
      ok=1
      continue
    fi
    explained=$(lintian_explained | while IFS='|' read -r key reason; do
      [[ "$package $tag $context" == "$key"* ]] && echo "$reason"
    done)
    if [ -z "$explained" ]; then
      echo "FAIL: lintian reports a tag nobody explained: $line"
      unexplained=1
    else
      echo "  explained: $tag: $explained"
    fi
  done <<<"$log"
  [ "$ok" = 0 ] && [ "$unexplained" = 0 ]
}

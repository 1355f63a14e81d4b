#!/usr/bin/env bash
# Builds one libFuzzer target with AddressSanitizer + UBSan and runs it a fixed number of times.
# usage: tests/fuzz/run-fuzz.sh [target] [runs] [more libFuzzer options...]
#   target: name of tests/fuzz/fuzz_<target>.cpp (default hex2bin); runs: default 10000000.
# The target names its sources in a "// fuzz-sources:" line and, if it needs any, pkg-config
# modules in a "// fuzz-pkg-config:" line and further compiler flags in a "// fuzz-cflags:" line. Build output and corpus go to $FUZZ_BUILD_DIR
# (default build-fuzz in the repository).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
target=${1:-hex2bin}
runs=${2:-10000000}
shift $(( $# > 2 ? 2 : $# ))
source_file="$repo/tests/fuzz/fuzz_$target.cpp"
[ -f "$source_file" ] || { echo "run-fuzz: no $source_file" >&2; exit 2; }
out=${FUZZ_BUILD_DIR:-$repo/build-fuzz}
mkdir -p "$out/corpus-$target"
cxx=${CXX_FUZZ:-clang++}

sources=()
for s in $(sed -n 's|^// fuzz-sources:||p' "$source_file"); do sources+=("$repo/$s"); done
pkg=$(sed -n 's|^// fuzz-pkg-config:||p' "$source_file")
read -r -a cflags <<<"$(sed -n 's|^// fuzz-cflags:||p' "$source_file")"
pkg_flags=()
if [ -n "$pkg" ]; then read -r -a pkg_flags <<<"$(pkg-config --cflags --libs $pkg)"; fi

binary="$out/fuzz_$target"
echo "run-fuzz: building $binary"
"$cxx" -std=c++20 -g -O1 -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Wall -Wextra -Wpedantic ${cflags[@]+"${cflags[@]}"} -I "$repo" "${pkg_flags[@]}" \
    "$source_file" "${sources[@]}" -o "$binary" "${pkg_flags[@]}"

args=(-runs="$runs" -print_final_stats=1 -artifact_prefix="$out/crash-$target-")
[ -f "$repo/tests/fuzz/$target.dict" ] && args+=(-dict="$repo/tests/fuzz/$target.dict")
corpora=("$out/corpus-$target")
[ -d "$repo/tests/fuzz/seeds/$target" ] && corpora+=("$repo/tests/fuzz/seeds/$target")

# AddressSanitizer holds freed memory back before reusing it, to catch late use; by default 256 MB,
# which is most of the resident memory of a long run. A target frees far less than 64 MB per
# input, so this still catches any use after free within an input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}

echo "run-fuzz: $target for $runs executions"
start=$(date +%s)
set +e
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$binary" "${args[@]}" "$@" "${corpora[@]}" 2>"$out/fuzz-$target.log"
status=$?
set -e
end=$(date +%s)
grep -E '^(Done|==[0-9]+==ERROR|SUMMARY)|runtime error|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' \
    "$out/fuzz-$target.log" || true
echo "run-fuzz: exit status $status after $((end - start)) s; full log $out/fuzz-$target.log"
exit $status

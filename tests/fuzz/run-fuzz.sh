#!/usr/bin/env bash
# Builds one libFuzzer target over the real core (clang, AddressSanitizer + UBSan) and runs it a fixed
# number of times.
# usage: tests/fuzz/run-fuzz.sh [target] [runs] [more libFuzzer options...]
#   target: name of tests/fuzz/fuzz_<target>.cpp (default hex2bin); runs: default 10000000.
# A target may ask for further compiler flags of its build in a "// fuzz-cflags:" line. Each target
# builds in a folder of its own below $FUZZ_BUILD_DIR (default build-fuzz in the repository), where
# its corpus and log go too.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
target=${1:-hex2bin}
runs=${2:-10000000}
shift $(( $# > 2 ? 2 : $# ))
source_file="$repo/tests/fuzz/fuzz_$target.cpp"
[ -f "$source_file" ] || { echo "run-fuzz: no $source_file" >&2; exit 2; }
out=${FUZZ_BUILD_DIR:-$repo/build-fuzz}/$target
mkdir -p "$out/corpus"
cflags=$(sed -n 's|^// fuzz-cflags:||p' "$source_file")

echo "run-fuzz: building fuzz_$target in $out/build"
CXX=${CXX_FUZZ:-clang++} cmake -S "$repo" -B "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVO_FUZZ=ON -DTARVO_SANITIZE=ON -DTARVO_TESTS=OFF -DTARVO_BENCH=OFF \
    -DTARVO_FUZZ_FLAGS="$cflags" >/dev/null
cmake --build "$out/build" --target "fuzz_$target" -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
binary="$out/build/fuzz_$target"

args=(-runs="$runs" -print_final_stats=1 -artifact_prefix="$out/crash-")
[ -f "$repo/tests/fuzz/$target.dict" ] && args+=(-dict="$repo/tests/fuzz/$target.dict")
corpora=("$out/corpus")
[ -d "$repo/tests/fuzz/seeds/$target" ] && corpora+=("$repo/tests/fuzz/seeds/$target")

# AddressSanitizer holds freed memory back before reusing it, to catch late use; by default 256 MB,
# which is most of the resident memory of a long run. A target frees far less than 64 MB per
# input, so this still catches any use after free within an input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}

echo "run-fuzz: $target for $runs executions"
start=$(date +%s)
set +e
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$binary" "${args[@]}" "$@" "${corpora[@]}" 2>"$out/fuzz.log"
status=$?
set -e
end=$(date +%s)
grep -E '^(Done|==[0-9]+==ERROR|SUMMARY)|runtime error|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' \
    "$out/fuzz.log" || true
echo "run-fuzz: exit status $status after $((end - start)) s; full log $out/fuzz.log"
exit $status

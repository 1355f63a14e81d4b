#!/usr/bin/env bash
# Start-up of the window against a bare Qt 6 window, each as a whole process on a virtual X display:
# time to the first frame and peak memory, median of 15 runs each (taken in turns).
#   bench/first-frame.sh [BUILD_DIR] [--runs N]       BUILD_DIR: a Release build, default build/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$root/build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build=$1
  shift
fi
for program in tarvo bench_first_frame bench_bare_window; do
  [ -x "$build/$program" ] || { echo "first-frame: $build/$program is missing: build the project first" >&2; exit 2; }
done
# Fresh preferences, caches and record, so every run starts alike and nothing of the user's is touched.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_STATE_HOME=$home/state
mkdir -m 700 "$home/runtime"
export XDG_RUNTIME_DIR=$home/runtime
unset QT_QPA_PLATFORM TARVO_SENSOR_ENDPOINT
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/bench_first_frame" "$@" "$build/tarvo" --versus "$build/bench_bare_window"

#!/usr/bin/env bash
# Builds everything and runs every test: a release tree, then the same tests built
# with AddressSanitizer and UndefinedBehaviorSanitizer, then again under
# ThreadSanitizer. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash Tools/install-deps.sh

jobs=$(nproc)
source Tools/sanitizer-options.sh
export_sanitizer_options Tests/Support
trap 'rm -rf "$sanitizer_suppressions"' EXIT

passed=0

# Runs ctest on a virtual X display (components, windows and the mouse need one;
# without it JUCE falls back to DISPLAY=:0), shows its output and adds its test
# count to the total. The server never resets: a reset between two test processes
# drops the window-manager atoms JUCE reads once when it connects.
run_ctest () {
    local log
    log=$(mktemp)
    xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" ctest "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    local count
    count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    rm -f "$log"
    [ "$status" -eq 0 ] || exit "$status"
    passed=$((passed + ${count:-0}))
}

configure () {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
}

echo "== Release build and tests"
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
run_ctest --test-dir build --output-on-failure -j"$jobs"

# The two sanitizer trees build side by side: each spends minutes on one large
# JUCE unit, and the other tree's work fills the idle cores meanwhile.
echo "== AddressSanitizer + UndefinedBehaviorSanitizer and ThreadSanitizer builds"
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=address,undefined
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=thread
cmake --build build-asan -j"$jobs" > build-asan.build.log 2>&1 &
asan_build=$!
cmake --build build-tsan -j"$jobs" > build-tsan.build.log 2>&1 &
tsan_build=$!
wait "$asan_build" || { tail -n 60 build-asan.build.log; exit 1; }
wait "$tsan_build" || { tail -n 60 build-tsan.build.log; exit 1; }

echo "== AddressSanitizer + UndefinedBehaviorSanitizer tests"
run_ctest --test-dir build-asan --output-on-failure -j"$jobs"

echo "== ThreadSanitizer tests"
run_ctest --test-dir build-tsan --output-on-failure -j"$jobs"

if [ -x Tools/jalv-smoke.sh ]; then
    echo "== Real-time run in an independent LV2 host"
    bash Tools/jalv-smoke.sh build
    passed=$((passed + 1))
fi

if [ -x Tools/standalone-jack-run.sh ]; then
    echo "== The standalone application on a JACK server"
    bash Tools/standalone-jack-run.sh build
    passed=$((passed + 1))
fi

if [ -x Tools/desktop-check.sh ]; then
    echo "== The programs on a desktop: window sizes and places"
    bash Tools/desktop-check.sh build
    passed=$((passed + 1))
fi

echo "all: ${passed} passed, 0 failed"

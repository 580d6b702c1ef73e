#!/usr/bin/env bash
# Starts one sanitizer-built test program with the sanitizers' options made, as
# Tools/test.sh makes them, for a checkout in a folder whose name holds a space and
# a non-ASCII letter. The runtime reads its suppression files when it starts (and
# LeakSanitizer again at exit) and stops the program when it cannot parse an option
# or read a file, so the program passing is the proof.
#
# Usage: Tools/sanitizer-options-check.sh PROGRAM [ARGUMENT...]
set -euo pipefail

tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$tools/sanitizer-options.sh"

work=$(mktemp -d)
sanitizer_suppressions=""
trap 'rm -rf "$work" "$sanitizer_suppressions"' EXIT

checkout="$work/Vorle Prüfstand"
mkdir -p "$checkout/Tests/Support"
cp "$tools/../Tests/Support/"{lsan,ubsan,tsan}.supp "$checkout/Tests/Support/"

# The folder defeats options that name it directly, or this check would prove nothing.
LSAN_OPTIONS="suppressions=$checkout/Tests/Support/lsan.supp" \
TSAN_OPTIONS="suppressions=$checkout/Tests/Support/tsan.supp" "$@" > "$work/direct.log" 2>&1 || true

if ! grep -q "expected '='" "$work/direct.log"; then
    cat "$work/direct.log"
    echo "sanitizer options: naming '$checkout' directly did not fail; is $1 built with a sanitizer?"
    exit 1
fi

export_sanitizer_options "$checkout/Tests/Support"

if ! "$@" > "$work/run.log" 2>&1; then
    cat "$work/run.log"
    echo "sanitizer options: $1 failed with the suppression files of '$checkout'"
    exit 1
fi

echo "sanitizer options: $1 ran with the suppression files of '$checkout'"

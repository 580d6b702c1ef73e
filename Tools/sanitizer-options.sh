# Sourced by Tools/test.sh and Tools/sanitizer-options-check.sh.
#
# export_sanitizer_options FOLDER exports the sanitizers' option variables with the
# suppression files (lsan.supp, ubsan.supp, tsan.supp) of FOLDER. The runtime's option
# parser ends a value at a space, a comma or a colon, so a checkout in "My Work" or
# "a:b" cannot be named there; the files are copied into a fresh folder below /tmp,
# whose name holds none of them, and the options point there. The caller removes
# that folder ($sanitizer_suppressions) when it is done.
export_sanitizer_options () {
    local source=$1
    sanitizer_suppressions=$(mktemp -d /tmp/kestrune-suppressions-XXXXXX)
    cp "$source/lsan.supp" "$source/ubsan.supp" "$source/tsan.supp" "$sanitizer_suppressions/"
    # Some tests run a program again as an unprivileged user, who must read them too.
    chmod 755 "$sanitizer_suppressions"
    chmod 644 "$sanitizer_suppressions"/*.supp

    # GCC 12's runtime finds a thread's dynamic thread-local block by guessing from
    # where the block sits in its page, and now and then guesses a range that was
    # never mapped: its leak scan at exit then crashes after the tests have passed.
    # Without its __tls_get_addr hook it keeps no such ranges (the blocks are then
    # no roots for the leak check, which can only add reports, not hide leaks).
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0"
    export LSAN_OPTIONS="suppressions=$sanitizer_suppressions/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$sanitizer_suppressions/ubsan.supp"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sanitizer_suppressions/tsan.supp"
}

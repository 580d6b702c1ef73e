# The watcher that follows each opening through the desktop's opener
# (Modules/kestrune_module/editor/DesktopOpener.h). Our code looks for it beside
# the binary it was loaded from and nowhere else, so every binary that holds our
# code gets a copy beside it: inside each plug-in bundle, beside the application,
# the test programs and the benchmarks. Without it nothing is opened.
add_executable(kestrune_opener_watcher "${CMAKE_SOURCE_DIR}/Modules/kestrune_module/editor/watcher/OpenerWatcher.cpp")
set(KESTRUNE_OPENER_WATCHER_NAME kestrune_opener_watcher)

# Plain in every tree: under a sanitizer each opening would start the sanitizer's
# runtime too (about 80 ms of processor time and 17 MB resident under
# AddressSanitizer, for a program that otherwise needs next to nothing), which
# crawls on a loaded machine and blurs the test that no process of an opening
# holds much memory.
if(KESTRUNE_SANITIZE)
    target_compile_options(kestrune_opener_watcher PRIVATE -fno-sanitize=all)
    target_link_options(kestrune_opener_watcher PRIVATE -fno-sanitize=all)
endif()

# Beside a binary that is alone in its folder (a plug-in in its bundle, the
# application): copied after each link, which the watcher's changes bring about.
function(kestrune_put_opener_watcher_beside target)
    add_dependencies(${target} kestrune_opener_watcher)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:kestrune_opener_watcher>")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:kestrune_opener_watcher>" "$<TARGET_FILE_DIR:${target}>/${KESTRUNE_OPENER_WATCHER_NAME}"
        VERBATIM)
endfunction()

# Into a folder that many programs share (the tests', the benchmarks'): one copy,
# made by the target name, which those programs depend on.
function(kestrune_add_opener_watcher_copy name folder)
    add_custom_command(OUTPUT "${folder}/${KESTRUNE_OPENER_WATCHER_NAME}"
        COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:kestrune_opener_watcher>" "${folder}/${KESTRUNE_OPENER_WATCHER_NAME}"
        DEPENDS kestrune_opener_watcher
        VERBATIM)
    add_custom_target(${name} DEPENDS "${folder}/${KESTRUNE_OPENER_WATCHER_NAME}")
endfunction()

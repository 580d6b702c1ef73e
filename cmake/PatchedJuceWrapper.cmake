# Compiles a patched copy of one of JUCE's plug-in wrapper sources in place of
# the packaged one: kestrune_patch_juce_wrapper(<format> <source below the
# module's folder> <patch file> <what to check when it no longer applies>).
# Configuring stops when the packaged source no longer matches what the patch
# expects, with that advice.
find_program(KESTRUNE_PATCH_EXECUTABLE patch REQUIRED)

function(kestrune_patch_juce_wrapper format source patch advice)
    get_target_property(modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(upstream "${modules}/juce_audio_plugin_client/${source}")
    get_filename_component(upstream_dir "${upstream}" DIRECTORY)
    get_filename_component(name "${upstream}" NAME)
    set(work "${CMAKE_BINARY_DIR}/juce_patched/work/${name}")
    set(patched "${CMAKE_BINARY_DIR}/juce_patched/${name}")

    # The packaged files have CR LF line ends; the patches are kept with plain LF.
    file(READ "${upstream}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${work}" "${text}")

    execute_process(
        COMMAND "${KESTRUNE_PATCH_EXECUTABLE}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                --reject-file=- -i "${patch}" "${work}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The installed JUCE's ${upstream} no longer matches ${patch}. ${advice}\n${output}")
    endif()

    # Rewritten only when its text changes, so configuring again rebuilds nothing.
    configure_file("${work}" "${patched}" COPYONLY)

    # The source's own relative includes resolve through its original folder.
    set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES "${patched}")
    target_include_directories(juce_audio_plugin_client_${format} INTERFACE "${upstream_dir}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${upstream}" "${patch}")
endfunction()

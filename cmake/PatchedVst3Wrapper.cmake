# JUCE 7.0.5's VST3 wrapper appends a trailer ("JUCEPrivateData" and a 64-bit
# size) to the chunk it hands the host, and on restore trusts that size: a
# damaged chunk makes it read before the start of the data, and the host dies
# while opening the project, before the plug-in's own code is called. It also
# leaves the host's parameter view stale after the host changes programs. The
# build therefore compiles a patched copy of that one source in place of the
# packaged one (cmake/patches/juce_VST3_Wrapper.patch). Configuring stops when
# the packaged source no longer matches what the patch expects.
get_target_property(_kestrune_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_kestrune_wrapper_dir "${_kestrune_juce_modules}/juce_audio_plugin_client/VST3")
set(_kestrune_wrapper_upstream "${_kestrune_wrapper_dir}/juce_VST3_Wrapper.cpp")
set(_kestrune_wrapper_patch "${CMAKE_SOURCE_DIR}/cmake/patches/juce_VST3_Wrapper.patch")
set(_kestrune_wrapper_work "${CMAKE_BINARY_DIR}/juce_patched/work/juce_VST3_Wrapper.cpp")
set(_kestrune_wrapper_patched "${CMAKE_BINARY_DIR}/juce_patched/juce_VST3_Wrapper.cpp")

find_program(KESTRUNE_PATCH_EXECUTABLE patch REQUIRED)

# The packaged file has CR LF line ends; the patch is kept with plain LF.
file(READ "${_kestrune_wrapper_upstream}" _kestrune_wrapper_text)
string(REPLACE "\r\n" "\n" _kestrune_wrapper_text "${_kestrune_wrapper_text}")
file(WRITE "${_kestrune_wrapper_work}" "${_kestrune_wrapper_text}")

execute_process(
    COMMAND "${KESTRUNE_PATCH_EXECUTABLE}" --batch --forward --fuzz=0 --no-backup-if-mismatch
            --reject-file=- -i "${_kestrune_wrapper_patch}" "${_kestrune_wrapper_work}"
    RESULT_VARIABLE _kestrune_patch_result
    OUTPUT_VARIABLE _kestrune_patch_output
    ERROR_VARIABLE _kestrune_patch_output)

if(NOT _kestrune_patch_result EQUAL 0)
    message(FATAL_ERROR
        "The VST3 wrapper of the installed JUCE (${_kestrune_wrapper_upstream}) no longer matches "
        "cmake/patches/juce_VST3_Wrapper.patch. Check whether the new JUCE still trusts the size of "
        "its \"JUCEPrivateData\" trailer, then update or drop the patch.\n${_kestrune_patch_output}")
endif()

# Rewritten only when its text changes, so configuring again rebuilds nothing.
configure_file("${_kestrune_wrapper_work}" "${_kestrune_wrapper_patched}" COPYONLY)

# The wrapper's own relative includes ("../utility/...") resolve through its
# original folder.
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${_kestrune_wrapper_patched}")
target_include_directories(juce_audio_plugin_client_VST3 INTERFACE "${_kestrune_wrapper_dir}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${_kestrune_wrapper_upstream}" "${_kestrune_wrapper_patch}")

# Compiles a patched copy of one of JUCE's sources in place of the packaged one:
# kestrune_patch_juce_source(<JUCE target> <unit> <source> <patch file> <what to
# check when it no longer applies>). JUCE compiles each module, and each plug-in
# wrapper, as one unit that includes its sources (juce_core.cpp includes
# xml/juce_XmlElement.cpp): the target compiles a copy of the unit (a path below
# JUCE's modules folder) that sits beside the patched copy of the source (another
# such path), so its include finds the patched one. Configuring stops when the
# packaged source no longer matches what the patch expects, with that advice.
find_program(KESTRUNE_PATCH_EXECUTABLE patch REQUIRED)

function(kestrune_patch_juce_source target unit source patch advice)
    get_target_property(modules juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    set(upstream "${modules}/${source}")
    set(upstream_unit "${modules}/${unit}")
    get_filename_component(upstream_dir "${upstream}" DIRECTORY)
    get_filename_component(upstream_unit_dir "${upstream_unit}" DIRECTORY)
    get_filename_component(name "${upstream}" NAME)
    set(work "${CMAKE_BINARY_DIR}/juce_patched/work/${name}")
    set(patched "${CMAKE_BINARY_DIR}/juce_patched/${source}")
    set(patched_unit "${CMAKE_BINARY_DIR}/juce_patched/${unit}")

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

    # Rewritten only when their text changes, so configuring again rebuilds nothing.
    configure_file("${work}" "${patched}" COPYONLY)

    if(NOT unit STREQUAL source)
        configure_file("${upstream_unit}" "${patched_unit}" COPYONLY)
    endif()

    # A unit with several patched sources is put in place by the first.
    get_target_property(sources ${target} INTERFACE_SOURCES)

    if(NOT "${patched_unit}" IN_LIST sources)
        list(FIND sources "${upstream_unit}" index)

        if(index EQUAL -1)
            message(FATAL_ERROR "JUCE's ${target} no longer compiles ${upstream_unit}. ${advice}")
        endif()

        list(REMOVE_AT sources ${index})
        list(INSERT sources ${index} "${patched_unit}")
        set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
    endif()

    # Every other relative include of the two resolves through their original folders.
    target_include_directories(${target} INTERFACE "${upstream_dir}" "${upstream_unit_dir}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${upstream}" "${upstream_unit}" "${patch}")
endfunction()

# One of the plug-in client's wrappers, each compiled through a unit of its own:
# kestrune_patch_juce_wrapper(<format> <source below the module's folder> <patch file> <advice>).
function(kestrune_patch_juce_wrapper format source patch advice)
    kestrune_patch_juce_source(juce_audio_plugin_client_${format}
        "juce_audio_plugin_client/juce_audio_plugin_client_${format}.cpp"
        "juce_audio_plugin_client/${source}" "${patch}" "${advice}")
endfunction()

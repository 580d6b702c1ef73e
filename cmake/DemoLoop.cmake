# The standalone application's demo loop is synthesised at build time by a
# generator of our own and lands where the framework's audio resources live,
# below the build tree: Modules/kestrune_module/Binary/Audio/. Tools/setup.sh
# installs it where the application looks for it.
add_executable(breakbeat_generator "${CMAKE_SOURCE_DIR}/Tools/BreakbeatGenerator.cpp")

set(KESTRUNE_DEMO_LOOP_FILE "${CMAKE_BINARY_DIR}/Modules/kestrune_module/Binary/Audio/Breakbeat 93.wav")

add_custom_command(
    OUTPUT "${KESTRUNE_DEMO_LOOP_FILE}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/Modules/kestrune_module/Binary/Audio"
    COMMAND breakbeat_generator "${KESTRUNE_DEMO_LOOP_FILE}"
    DEPENDS breakbeat_generator
    COMMENT "Synthesising the demo loop"
    VERBATIM)

add_custom_target(vorle_demo_loop ALL DEPENDS "${KESTRUNE_DEMO_LOOP_FILE}")

# JUCE's LV2 step loads the freshly built plug-in and constructs a processor to
# write the bundle's Turtle files. A processor touches the user's folders (log,
# settings, presets) and reads the factory presets, so the step runs inside a
# small launcher that gives it a throw-away home and a factory folder holding
# the repository's factory presets (Plugins/Vorle/Presets), which become the
# bundle's preset list.
# JUCE uses any target called juce_lv2_helper in place of its own. The launcher
# is built from JUCE's helper source with this tree's flags, so that a
# sanitizer build can load its sanitized plug-in.
get_target_property(_kestrune_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(juce_lv2_helper
    "${CMAKE_SOURCE_DIR}/Tools/Lv2HelperWrapper.cpp"
    "${_kestrune_juce_modules}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp")
set_source_files_properties("${_kestrune_juce_modules}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp"
    PROPERTIES COMPILE_DEFINITIONS "main=juceLv2TurtleDumpMain")
target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
target_compile_definitions(juce_lv2_helper PRIVATE
    KESTRUNE_FACTORY_PRESETS="${CMAKE_SOURCE_DIR}/Plugins/Vorle/Presets")

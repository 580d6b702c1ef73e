# JUCE's LV2 step loads the freshly built plug-in and constructs a processor to
# write the bundle's Turtle files. A processor touches the user's folders (log,
# settings, presets) and reads the factory presets, so the step runs through a
# small launcher that gives it a throw-away home and an empty factory folder.
# JUCE uses any target called juce_lv2_helper in place of its own.
add_executable(juce_lv2_helper "${CMAKE_SOURCE_DIR}/Tools/Lv2HelperWrapper.cpp")
target_compile_definitions(juce_lv2_helper PRIVATE
    KESTRUNE_REAL_LV2_HELPER="$<TARGET_FILE:juce::juce_lv2_helper>")

# JUCE 7.0.5's LV2 client asks the host to resize the editor's window only when
# the editor's bounds change, not when its scale (its transform) does, so hosts
# keep the old window size after the user picks another size. Its Turtle
# generator also writes the maker's e-mail as an IRI even when there is none,
# which hosts show as a file path. The build compiles a patched copy of that one
# source in place of the packaged one (cmake/patches/juce_LV2_Client.patch).
kestrune_patch_juce_wrapper(LV2 LV2/juce_LV2_Client.cpp "${CMAKE_SOURCE_DIR}/cmake/patches/juce_LV2_Client.patch"
    "Check whether the new JUCE asks the host to resize on a scale change and still writes an empty e-mail IRI, then update or drop the patch.")

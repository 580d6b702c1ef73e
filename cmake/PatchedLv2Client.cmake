# JUCE 7.0.5's LV2 client asks the host to resize the editor's window only when
# the editor's bounds change, not when its scale (its transform) does, so hosts
# keep the old window size after the user picks another size; and the size hints
# of the plug-in's window hold no minimum, maximum or base size, and the manifest
# does not say that the user may not resize the UI, so GTK hosts never shrink the
# window again. It deletes the processor on the host's thread while its own message
# thread may be inside one of the processor's timers. Its Turtle generator writes the
# maker's e-mail as an IRI even when there is none, which hosts show as a file
# path, and names no plug-in class but an instrument's. It clamps an infinity
# from a host's patch:Set to the end of the parameter's range before the parameter
# can refuse it as not finite (cmake/PatchedJuceAudioProcessors.cmake), so the
# parameter jumped there. The build compiles a patched copy of that one source in
# place of the packaged one (cmake/patches/juce_LV2_Client.patch).
kestrune_patch_juce_wrapper(LV2 LV2/juce_LV2_Client.cpp "${CMAKE_SOURCE_DIR}/cmake/patches/juce_LV2_Client.patch"
    "Check which of the patch's mends (each marked Kestrune) the new JUCE still needs, then update or drop the patch.")

# JUCE 7.0.5's VST3 wrapper appends a trailer ("JUCEPrivateData" and a 64-bit
# size) to the chunk it hands the host, and on restore trusts that size: a
# damaged chunk makes it read before the start of the data, and the host dies
# while opening the project, before the plug-in's own code is called. It also
# leaves the host's parameter view stale after the host changes programs, and
# sets the editor's bounds to whatever size a host imposes on the view, past the
# editor's own size rules; it keeps a NaN or an infinity that a host sets as a
# parameter's value for the host to read back; and on Linux it deletes the processor under a
# MessageManagerLock, which a host's UI thread serving the plug-in's messages
# grants only when it turns its run loop, or, when the host ends the edit
# controller last, under no lock at all while the processor's timers may be
# running on the message thread. The build therefore compiles a patched
# copy of that one source in place of the packaged one
# (cmake/patches/juce_VST3_Wrapper.patch).
kestrune_patch_juce_wrapper(VST3 VST3/juce_VST3_Wrapper.cpp "${CMAKE_SOURCE_DIR}/cmake/patches/juce_VST3_Wrapper.patch"
    "Check whether the new JUCE still trusts the size of its \"JUCEPrivateData\" trailer and still sets the editor's bounds unconstrained and deletes the processor under a MessageManagerLock, then update or drop the patch.")

# juce_audio_processors is compiled from a copy of its unit that includes the patched sources below.
#
# JUCE 7.0.5's AudioProcessorValueTreeState starts its timer in its constructor.
# The timer runs on the message thread and reads the parameter table and the state's
# tree, which the processor fills afterwards; plug-in hosts make processors on
# their own threads while the plug-in's message thread runs. The timer here starts
# once the parameters exist and the state has its first tree
# (cmake/patches/juce_AudioProcessorValueTreeState.patch).
kestrune_patch_juce_source(juce_audio_processors juce_audio_processors/juce_audio_processors.cpp
    juce_audio_processors/utilities/juce_AudioProcessorValueTreeState.cpp
    "${CMAKE_SOURCE_DIR}/cmake/patches/juce_AudioProcessorValueTreeState.patch"
    "Check whether the new JUCE's AudioProcessorValueTreeState still starts its timer before its parameters and tree exist, then update or drop the patch.")

# Its parameters take a NaN from a host (a VST3 host's automation, an LV2 host's
# patch:Set) as their value: it passes every range clamp, and while it lasted
# every output sample was NaN and the saved state held it; their listeners also
# heard an infinity unclamped. A value that is not finite now leaves the
# parameter and its listeners at the last good value
# (cmake/patches/juce_AudioProcessor.patch).
kestrune_patch_juce_source(juce_audio_processors juce_audio_processors/juce_audio_processors.cpp
    juce_audio_processors/processors/juce_AudioProcessor.cpp
    "${CMAKE_SOURCE_DIR}/cmake/patches/juce_AudioProcessor.patch"
    "Check whether the new JUCE's AudioProcessorParameter::setValueNotifyingHost still takes a value that is not finite, then update or drop the patch.")

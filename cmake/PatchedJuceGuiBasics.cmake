# juce_gui_basics is compiled from a copy of its unit that includes the patched source below.
#
# JUCE 7.0.5's ComponentPeer, when its window gets the keyboard focus, gives the
# keys back to the component that had them when the window lost it, even when
# another component of the window has taken them since. A host's window that
# embeds the editor loses the focus to the host on every click and gets it back
# only after the click gave the clicked control the keys, so every key went to
# the first control the user had clicked (cmake/patches/juce_ComponentPeer.patch).
kestrune_patch_juce_source(juce_gui_basics juce_gui_basics/juce_gui_basics.cpp juce_gui_basics/windows/juce_ComponentPeer.cpp
    "${CMAKE_SOURCE_DIR}/cmake/patches/juce_ComponentPeer.patch"
    "Check whether the new JUCE's ComponentPeer::handleFocusGain still takes the keys from a component that took them while the window had no focus, then update or drop the patch.")

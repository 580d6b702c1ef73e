# juce_core is compiled from a copy of its unit that includes the patched sources below.
#
# JUCE 7.0.5's XmlElement writer, in single-line mode (the mode of every value a
# properties file keeps as elements, and of copyXmlToBinary), writes an element
# that follows a text or character data node at indentation 0 instead of -1, and
# then streams the line-break text, which single-line mode leaves null: such a
# value in a settings file crashed every host loading the plug-in
# (cmake/patches/juce_XmlElement.patch).
kestrune_patch_juce_source(juce_core juce_core/juce_core.cpp juce_core/xml/juce_XmlElement.cpp
    "${CMAKE_SOURCE_DIR}/cmake/patches/juce_XmlElement.patch"
    "Check whether the new JUCE still writes an element after a text node at indentation 0 in single-line mode, then update or drop the patch.")

# Its file output stream takes a write that stops short (a full disk takes what
# still fits) for a whole one and reports no error, so a file replaced through
# a temporary file (XmlElement::writeTo, and with it every properties file) is
# replaced by a truncated one (cmake/patches/juce_posix_SharedCode.patch).
kestrune_patch_juce_source(juce_core juce_core/juce_core.cpp juce_core/native/juce_posix_SharedCode.h
    "${CMAKE_SOURCE_DIR}/cmake/patches/juce_posix_SharedCode.patch"
    "Check whether the new JUCE's FileOutputStream still ignores a short write, then update or drop the patch.")

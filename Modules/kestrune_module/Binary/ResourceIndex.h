#pragma once

/** The icons, fonts and colour themes compiled into the library.

    Every resource is a constant byte array made by JUCE's binary-data step,
    read-only and never copied: its data pointer goes by the resource name
    (cog_svg) and its size in bytes by the name with "Size" appended (cog_svgSize). SVG and JSON texts are followed by a zero
    byte that the size does not count, so they can be read as C strings.

    The icons are drawn in opaque black, for callers to recolour with
    juce::Drawable::replaceColour. */
namespace kestrune::ResourceIndex
{
    extern const char* const& chevronleft_svg;
    extern const int chevronleft_svgSize;

    extern const char* const& chevronright_svg;
    extern const int chevronright_svgSize;

    extern const char* const& cog_svg;
    extern const int cog_svgSize;

    extern const char* const& poweroff_svg;
    extern const int poweroff_svgSize;

    extern const char* const& question_svg;
    extern const int question_svgSize;

    extern const char* const& save_svg;
    extern const int save_svgSize;

    extern const char* const& syncalt_svg;
    extern const int syncalt_svgSize;

    extern const char* const& headphones_svg;
    extern const int headphones_svgSize;

    extern const char* const& wavesquaresolid_svg;
    extern const int wavesquaresolid_svgSize;

    extern const char* const& pause_svg;
    extern const int pause_svgSize;

    extern const char* const& shuffle_svg;
    extern const int shuffle_svgSize;

    extern const char* const& arrowssplit_svg;
    extern const int arrowssplit_svgSize;

    extern const char* const& NunitoBold_ttf;
    extern const int NunitoBold_ttfSize;

    extern const char* const& NunitoSemiBold_ttf;
    extern const int NunitoSemiBold_ttfSize;

    extern const char* const& Default_json;
    extern const int Default_jsonSize;

    extern const char* const& Light_json;
    extern const int Light_jsonSize;

    extern const char* const& Neon_json;
    extern const int Neon_jsonSize;

    /** The number of resources. */
    constexpr int namedResourceCount = 17;

    /** The resource names, in index order. */
    extern const char* const namedResourceList[namedResourceCount];

    /** The names of the files the resources were made from, in index order. */
    extern const char* const sourceFileNameList[namedResourceCount];

    /** Finds a resource by its name (UTF-8, zero-terminated): returns its data and
        stores its size. The name is matched by its hash alone, so a null or empty
        name, or one whose hash is no resource's, gives null and size 0. */
    const char* findResource (const char* resourceName, int& dataSizeInBytes);

    /** The source file name of a resource, or null. Only a pointer taken from
        namedResourceList finds anything: pointers are compared, not texts. */
    const char* getSourceFileName (const char* resourceNameFromList);
} // namespace kestrune::ResourceIndex

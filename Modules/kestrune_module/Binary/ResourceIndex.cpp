/*
 * Gives each resource made by the binary-data step a name of its own, re-exporting its pointer and
 * size from ResourceData. Two parallel arrays list, by one shared index, the resource names and
 * the file names the resources were made from. findResource goes from a name text to data and size
 * through a switch on compile-time hashes. getSourceFileName goes from a name pointer taken out of
 * namedResourceList to the file name at the same index. Adding a resource takes a name array, a
 * reference and size pair, an entry at the same position in both lists, a case in the switch and a
 * raised namedResourceCount.
 */
#include "ResourceIndex.h"

#include <ResourceData.h>

#include <cstdint>

namespace kestrune::ResourceIndex
{

namespace
{
    // Arrays rather than literals, so that their addresses are theirs alone: the
    // linker may merge equal string literals from other files, which would make
    // getSourceFileName find a text that was not taken from the list.
    constexpr char chevronleft_svgName[] = "chevronleft_svg";
    constexpr char chevronright_svgName[] = "chevronright_svg";
    constexpr char cog_svgName[] = "cog_svg";
    constexpr char poweroff_svgName[] = "poweroff_svg";
    constexpr char question_svgName[] = "question_svg";
    constexpr char save_svgName[] = "save_svg";
    constexpr char syncalt_svgName[] = "syncalt_svg";
    constexpr char headphones_svgName[] = "headphones_svg";
    constexpr char wavesquaresolid_svgName[] = "wavesquaresolid_svg";
    constexpr char pause_svgName[] = "pause_svg";
    constexpr char shuffle_svgName[] = "shuffle_svg";
    constexpr char arrowssplit_svgName[] = "arrowssplit_svg";
    constexpr char NunitoBold_ttfName[] = "NunitoBold_ttf";
    constexpr char NunitoSemiBold_ttfName[] = "NunitoSemiBold_ttf";
    constexpr char Default_jsonName[] = "Default_json";
    constexpr char Light_jsonName[] = "Light_json";
    constexpr char Neon_jsonName[] = "Neon_json";

    // 32-bit: hash * 31 + each byte taken as a signed 8-bit value, whatever the
    // signedness of char on the platform.
    constexpr std::uint32_t hashName (const char* name)
    {
        // Worked through for "ab": 0 * 31 + 97 = 97, then 97 * 31 + 98 = 3105. For longer names
        // the product wraps modulo 2^32, which unsigned arithmetic defines.
        std::uint32_t hash = 0;

        // Stops at the first zero byte, so only the text before it counts.
        for (; *name != 0; ++name)
            hash = hash * 31u + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<std::int8_t> (*name)));

        return hash;
    }
}

// References, not copies of the pointers: bound before any code runs, so the
// data is reachable even during static initialisation elsewhere.
const char* const& chevronleft_svg = ResourceData::chevronleft_svg;
const int chevronleft_svgSize = ResourceData::chevronleft_svgSize;
const char* const& chevronright_svg = ResourceData::chevronright_svg;
const int chevronright_svgSize = ResourceData::chevronright_svgSize;
const char* const& cog_svg = ResourceData::cog_svg;
const int cog_svgSize = ResourceData::cog_svgSize;
const char* const& poweroff_svg = ResourceData::poweroff_svg;
const int poweroff_svgSize = ResourceData::poweroff_svgSize;
const char* const& question_svg = ResourceData::question_svg;
const int question_svgSize = ResourceData::question_svgSize;
const char* const& save_svg = ResourceData::save_svg;
const int save_svgSize = ResourceData::save_svgSize;
const char* const& syncalt_svg = ResourceData::syncalt_svg;
const int syncalt_svgSize = ResourceData::syncalt_svgSize;
const char* const& headphones_svg = ResourceData::headphones_svg;
const int headphones_svgSize = ResourceData::headphones_svgSize;
const char* const& wavesquaresolid_svg = ResourceData::wavesquaresolid_svg;
const int wavesquaresolid_svgSize = ResourceData::wavesquaresolid_svgSize;
const char* const& pause_svg = ResourceData::pause_svg;
const int pause_svgSize = ResourceData::pause_svgSize;
const char* const& shuffle_svg = ResourceData::shuffle_svg;
const int shuffle_svgSize = ResourceData::shuffle_svgSize;
const char* const& arrowssplit_svg = ResourceData::arrowssplit_svg;
const int arrowssplit_svgSize = ResourceData::arrowssplit_svgSize;
const char* const& NunitoBold_ttf = ResourceData::NunitoBold_ttf;
const int NunitoBold_ttfSize = ResourceData::NunitoBold_ttfSize;
const char* const& NunitoSemiBold_ttf = ResourceData::NunitoSemiBold_ttf;
const int NunitoSemiBold_ttfSize = ResourceData::NunitoSemiBold_ttfSize;
const char* const& Default_json = ResourceData::Default_json;
const int Default_jsonSize = ResourceData::Default_jsonSize;
const char* const& Light_json = ResourceData::Light_json;
const int Light_jsonSize = ResourceData::Light_jsonSize;
const char* const& Neon_json = ResourceData::Neon_json;
const int Neon_jsonSize = ResourceData::Neon_jsonSize;

// The bound is namedResourceCount, so an extra name fails to compile, while a missing one would
// leave the last entries null.
const char* const namedResourceList[namedResourceCount] =
{
    chevronleft_svgName,
    chevronright_svgName,
    cog_svgName,
    poweroff_svgName,
    question_svgName,
    save_svgName,
    syncalt_svgName,
    headphones_svgName,
    wavesquaresolid_svgName,
    pause_svgName,
    shuffle_svgName,
    arrowssplit_svgName,
    NunitoBold_ttfName,
    NunitoSemiBold_ttfName,
    Default_jsonName,
    Light_jsonName,
    Neon_jsonName,
};

// Position i here must describe the same resource as position i in namedResourceList.
// getSourceFileName returns this entry for the name found at i: index 2, cog_svgName, gives
// "cog.svg".
const char* const sourceFileNameList[namedResourceCount] =
{
    "chevron-left.svg",
    "chevron-right.svg",
    "cog.svg",
    "power-off.svg",
    "question.svg",
    "save.svg",
    "sync-alt.svg",
    "headphones.svg",
    "wave-square-solid.svg",
    "pause.svg",
    "shuffle.svg",
    "arrows-split.svg",
    "Nunito-Bold.ttf",
    "Nunito-SemiBold.ttf",
    "Default.json",
    "Light.json",
    "Neon.json",
};

const char* findResource (const char* resourceName, int& dataSizeInBytes)
{
    // Cleared first, so every null return below leaves the size at 0.
    dataSizeInBytes = 0;

    // A null or empty name returns before any hashing.
    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

    // The case labels are computed at compile time; two names with one hash
    // would not compile.
    switch (hashName (resourceName))
    {
        // Each case stores the size and returns the matching pointer. A name not in the list whose
        // hash equals one of these takes that resource.
        case hashName (chevronleft_svgName): dataSizeInBytes = chevronleft_svgSize; return chevronleft_svg;
        case hashName (chevronright_svgName): dataSizeInBytes = chevronright_svgSize; return chevronright_svg;
        case hashName (cog_svgName): dataSizeInBytes = cog_svgSize; return cog_svg;
        case hashName (poweroff_svgName): dataSizeInBytes = poweroff_svgSize; return poweroff_svg;
        case hashName (question_svgName): dataSizeInBytes = question_svgSize; return question_svg;
        case hashName (save_svgName): dataSizeInBytes = save_svgSize; return save_svg;
        case hashName (syncalt_svgName): dataSizeInBytes = syncalt_svgSize; return syncalt_svg;
        case hashName (headphones_svgName): dataSizeInBytes = headphones_svgSize; return headphones_svg;
        case hashName (wavesquaresolid_svgName): dataSizeInBytes = wavesquaresolid_svgSize; return wavesquaresolid_svg;
        case hashName (pause_svgName): dataSizeInBytes = pause_svgSize; return pause_svg;
        case hashName (shuffle_svgName): dataSizeInBytes = shuffle_svgSize; return shuffle_svg;
        case hashName (arrowssplit_svgName): dataSizeInBytes = arrowssplit_svgSize; return arrowssplit_svg;
        case hashName (NunitoBold_ttfName): dataSizeInBytes = NunitoBold_ttfSize; return NunitoBold_ttf;
        case hashName (NunitoSemiBold_ttfName): dataSizeInBytes = NunitoSemiBold_ttfSize; return NunitoSemiBold_ttf;
        case hashName (Default_jsonName): dataSizeInBytes = Default_jsonSize; return Default_json;
        case hashName (Light_jsonName): dataSizeInBytes = Light_jsonSize; return Light_json;
        case hashName (Neon_jsonName): dataSizeInBytes = Neon_jsonSize; return Neon_json;
        default: break;
    }

    // Reached for any hash without a case; the size is still the 0 set at the start.
    return nullptr;
}

const char* getSourceFileName (const char* resourceNameFromList)
{
    // Null returns at once, without walking the list.
    if (resourceNameFromList == nullptr)
        return nullptr;

    // A linear walk over all entries: the first index whose address matches selects the entry at
    // that index of sourceFileNameList. A separate copy of the same text never matches.
    for (int i = 0; i < namedResourceCount; ++i)
        if (namedResourceList[i] == resourceNameFromList)
            return sourceFileNameList[i];

    return nullptr;
}

} // namespace kestrune::ResourceIndex

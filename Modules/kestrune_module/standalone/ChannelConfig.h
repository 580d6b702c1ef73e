#pragma once

namespace kestrune
{

/** Fixed channel counts for the standalone processor; the holder consults only
    the first entry of its list, and an empty list lets the processor's main
    buses decide. */
struct ChannelConfig
{
    short numIns;
    short numOuts;
};

} // namespace kestrune

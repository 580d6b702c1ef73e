#pragma once

namespace vesk
{

/** Spectrum analyser display. Its colour ids come before its drawing, so that look-and-feels can fill them already. */
class SpectrumAnalyser
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2000000,
        outlineColourId    = 0x2000001,
        gridColourId       = 0x2000002,
        labelColourId      = 0x2000003
    };
};

} // namespace vesk

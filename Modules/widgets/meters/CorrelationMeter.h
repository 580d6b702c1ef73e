#pragma once

namespace vesk
{

/** Correlation meter display. Its colour ids come before its drawing, so that look-and-feels can fill them already. */
class CorrelationMeter
{
public:
    enum ColourIds
    {
        inPhaseColourId    = 0x2000040,
        outOfPhaseColourId = 0x2000041,
        middleColourId     = 0x2000042,
        textColourId       = 0x2000043,
        backgroundColourId = 0x2000044
    };
};

} // namespace vesk

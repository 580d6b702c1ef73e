#pragma once

namespace vesk
{

/** Goniometer display. Its colour ids come before its drawing, so that look-and-feels can fill them already. */
class GonioMeter
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2000030,
        traceColourId      = 0x2000031,
        guideColourId      = 0x2000032
    };
};

} // namespace vesk

#pragma once

namespace vesk
{

/** Level meter display. Its colour ids come before its drawing, so that look-and-feels can fill them already. */
class LevelMeter
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2000050,
        barColourId        = 0x2000051,
        peakColourId       = 0x2000052,
        clipColourId       = 0x2000053
    };
};

} // namespace vesk

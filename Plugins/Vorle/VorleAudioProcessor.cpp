#include "VorleAudioProcessor.h"
#include "VorleAudioProcessorEditor.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

// The filters must round exactly where the direct-form-I formula says, so no
// fused multiply-add may merge a product into the following sum.
#if defined(__clang__)
 #pragma clang fp contract(off)
#elif defined(__GNUC__)
 #pragma GCC optimize ("fp-contract=off")
#endif

namespace
{
    // A balance shown as a whole percentage towards one side, or "C" at the centre.
    juce::String percentText (float value, float fullScale, const char* negativeSide, const char* positiveSide)
    {
        const auto percent = value / fullScale * 100.0f;

        if (percent < 0.0f)
            return juce::String ((int) std::abs (percent)) + "% " + negativeSide;

        if (percent > 0.0f)
            return juce::String ((int) percent) + "% " + positiveSide;

        return "C";
    }

    juce::String tiltGainText (float v)    { return percentText (v, 12.0f, "L", "R"); }
    juce::String midSideTiltText (float v) { return percentText (v, 3.0f, "S", "M"); }
    juce::String frequencyText (float v)   { return juce::String ((int) v) + "Hz"; }
    juce::String enableText (float v)      { return v < 0.5f ? "Bypassed" : "Enabled"; }
    juce::String masterGainText (float v)  { return juce::String (v, 1) + " dB"; }

    juce::String slopeText (float v)
    {
        const auto n = (int) v;

        if (n < 20) return "Flat";
        if (n < 40) return "Flatish";
        if (n < 60) return "Steep";
        if (n < 80) return "Steeper";
        return "Hard";
    }

    juce::NormalisableRange<float> linearRange (float start, float end)
    {
        return { start, end, 0.0f, 1.0f };
    }

    constexpr const char* listenedIds[] { "tiltgain", "frequency", "slope" };
}

VorleAudioProcessor::VorleAudioProcessor()
    : KestruneProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                         &productPresetUpdater)
{
    createParameter ("tiltgain", "Tilt", {}, linearRange (-12.0f, 12.0f), 0.0f, tiltGainText);
    parameters.addParameterListener ("tiltgain", this);
    createParameter ("frequency", "X Frequency", "Hz", { 200.0f, 10000.0f, 0.0f, 0.7f }, 1000.0f, frequencyText);
    parameters.addParameterListener ("frequency", this);
    createParameter ("slope", "Slope", {}, linearRange (0.0f, 100.0f), 0.0f, slopeText);
    parameters.addParameterListener ("slope", this);

    midSideModeNames.addArray ({ "Mid", "Side", "All" });
    createParameter ("midsidemode", "Mid/Side Mode", {}, linearRange (0.0f, 2.0f), 1.66667f,
                         [this] (float v) { return midSideModeNames[juce::roundToInt (v)]; });

    tiltModeNames.addArray ({ "Cut", "Boost", "Tilt" });
    createParameter ("tiltmode", "Tilt Mode", {}, linearRange (0.0f, 2.0f), 1.66667f,
                         [this] (float v) { return tiltModeNames[juce::roundToInt (v)]; });

    createParameter ("enable", "Enabled", {}, linearRange (0.0f, 1.0f), 0.75f, enableText);
    createParameter ("mastergain", "Master Gain", "dB", linearRange (-6.0f, 6.0f), 0.0f, masterGainText);
    createParameter ("midsidetilt", "Mid/Side Tilt", {}, linearRange (-3.0f, 3.0f), 0.0f, midSideTiltText);

    initialiseState();

    enableValue      = parameters.getRawParameterValue ("enable");
    tiltModeValue    = parameters.getRawParameterValue ("tiltmode");
    midSideModeValue = parameters.getRawParameterValue ("midsidemode");
    tiltGainValue    = parameters.getRawParameterValue ("tiltgain");
    midSideTiltValue = parameters.getRawParameterValue ("midsidetilt");
    masterGainValue  = parameters.getRawParameterValue ("mastergain");
}

VorleAudioProcessor::~VorleAudioProcessor()
{
    for (const auto* id : listenedIds)
        parameters.removeParameterListener (id, this);
}

//==============================================================================
void VorleAudioProcessor::releaseResources() {}
double VorleAudioProcessor::getTailLengthSeconds() const { return 0.0; }

juce::AudioProcessorEditor* VorleAudioProcessor::createEditor()
{
    return new VorleAudioProcessorEditor (*this);
}

bool VorleAudioProcessor::hasEditor() const { return true; }

bool VorleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && layouts.inputBuses.getReference (0).size() > 2)
        return false;

    if (! layouts.outputBuses.isEmpty() && layouts.outputBuses.getReference (0).size() > 2)
        return false;

    const auto input = layouts.getMainInputChannelSet();
    return input == layouts.getMainOutputChannelSet() && input.size() > 0;
}

//==============================================================================
namespace
{
    constexpr double qPerSlope = 0.0060710678118;
    constexpr double minimumQ = 0.1;

    // Puts a section's history back after a block. Bad samples never reach a section
    // (see processInStretches), but coefficients designed from a parameter value a
    // host sent as NaN would still leave a NaN that came back in every later sample
    // for good, so such a section starts again from rest. Once a block, never in the
    // sample loop.
    void storeSectionHistory (BiquadFilter& f, double x1, double x2, double y1, double y2) noexcept
    {
        const auto finite = std::isfinite (x1) && std::isfinite (x2) && std::isfinite (y1) && std::isfinite (y2);
        f.x1 = finite ? x1 : 0.0;
        f.x2 = finite ? x2 : 0.0;
        f.y1 = finite ? y1 : 0.0;
        f.y2 = finite ? y2 : 0.0;
    }

    // One section's coefficients and history in locals for the length of a block,
    // so the compiler keeps them in registers instead of reloading the fields.
    struct Section
    {
        explicit Section (const BiquadFilter& f) noexcept
            : b0 (f.b0), b1 (f.b1), b2 (f.b2), a1 (f.a1), a2 (f.a2),
              x1 (f.x1), x2 (f.x2), y1 (f.y1), y2 (f.y2) {}

        void storeHistory (BiquadFilter& f) const noexcept
        {
            storeSectionHistory (f, x1, x2, y1, y2);
        }

        void restart() noexcept { x1 = x2 = y1 = y2 = 0.0; }

        float run (float sample) noexcept
        {
            const auto x = (double) sample;
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x;
            y2 = y1; y1 = y;
            return (float) y;
        }

        double b0, b1, b2, a1, a2, x1, x2, y1, y2;
    };

    using Double2 = double __attribute__ ((vector_size (16)));
    using Float2 = float __attribute__ ((vector_size (8)));

    // The left and the right section as the two lanes of one vector: the same
    // operations in the same order as Section, done for both channels at once.
    struct SectionPair
    {
        SectionPair (const BiquadFilter& l, const BiquadFilter& r) noexcept
            : b0 { l.b0, r.b0 }, b1 { l.b1, r.b1 }, b2 { l.b2, r.b2 }, a1 { l.a1, r.a1 }, a2 { l.a2, r.a2 },
              x1 { l.x1, r.x1 }, x2 { l.x2, r.x2 }, y1 { l.y1, r.y1 }, y2 { l.y2, r.y2 } {}

        void storeHistory (BiquadFilter& l, BiquadFilter& r) const noexcept
        {
            storeSectionHistory (l, x1[0], x2[0], y1[0], y2[0]);
            storeSectionHistory (r, x1[1], x2[1], y1[1], y2[1]);
        }

        void restart (int lane) noexcept { x1[lane] = x2[lane] = y1[lane] = y2[lane] = 0.0; }

        Float2 run (Float2 sample) noexcept
        {
            const auto x = __builtin_convertvector (sample, Double2);
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x;
            y2 = y1; y1 = y;
            return __builtin_convertvector (y, Float2);
        }

        Double2 b0, b1, b2, a1, a2, x1, x2, y1, y2;
    };

    //==============================================================================
    // Anything beyond this is no signal: a NaN, an infinity, or a value so large that
    // the shelves, the mid/side sums or the output gain could overflow a float with it
    // (all of them together raise a peak less than a hundredfold).
    constexpr float largestSample = 1.0e30f;

    inline bool isSignal (float sample) noexcept
    {
        return std::abs (sample) <= largestSample;   // false for a NaN too
    }

    inline std::uint32_t bitsOf (float sample) noexcept
    {
        return __builtin_bit_cast (std::uint32_t, sample);
    }

    // Every block pays for this look, so it only ORs the bits of all samples together,
    // which vectorises to a load and an OR for four frames. With the sign cleared, a
    // float's bits order as its magnitude does (a NaN's above an infinity's), and the
    // OR is at least the largest of them: it never misses a bad sample, and only
    // absurdly large ones can raise a false alarm. right is null in mono.
    bool mayHoldBadSamples (const float* left, const float* right, int numSamples) noexcept
    {
        std::uint32_t allBits = 0;

        if (right == nullptr)
            for (int i = 0; i < numSamples; ++i)
                allBits |= bitsOf (left[i]);
        else
            for (int i = 0; i < numSamples; ++i)
                allBits |= bitsOf (left[i]) | bitsOf (right[i]);

        return (allBits & 0x7fffffffu) > bitsOf (largestSample);
    }

    // The first frame from begin on where left or right holds no signal, else end.
    int findBadFrame (const float* left, const float* right, int begin, int end) noexcept
    {
        for (int i = begin; i < end; ++i)
            if (! isSignal (left[i]) || (right != nullptr && ! isSignal (right[i])))
                return i;

        return end;
    }

    // One bad sample from upstream would otherwise poison the sections and, through
    // them, the rest of the block and everything after Vorle. processStretch (begin,
    // end) runs over the stretches that hold only signal; before each bad frame,
    // mendFrame (frame) silences its bad samples and restarts from rest the sections
    // they would have reached, so that frame comes out as silence and opens the next
    // stretch. A clean block is one look and one stretch.
    template <typename ProcessStretch, typename MendFrame>
    void processInStretches (const float* left, const float* right, int numSamples,
                             ProcessStretch&& processStretch, MendFrame&& mendFrame)
    {
        if (! mayHoldBadSamples (left, right, numSamples))
        {
            processStretch (0, numSamples);
            return;
        }

        for (int begin = 0;;)
        {
            const auto bad = findBadFrame (left, right, begin, numSamples);

            if (bad > begin)
                processStretch (begin, bad);

            if (bad == numSamples)
                return;

            mendFrame (bad);
            begin = bad;
        }
    }

    //==============================================================================
    enum class Balance { none, scaleMid, scaleSide };

    struct BlockGains
    {
        float output;    // master gain as a factor
        float balance;   // k, applied to mid or side
    };

    template <Balance balance>
    inline void applyBalance (float& left, float& right, float k) noexcept
    {
        if constexpr (balance != Balance::none)
        {
            float mid, side;
            VorleAudioProcessor::encodeMidSide (left, right, mid, side);

            if constexpr (balance == Balance::scaleMid)
                mid *= k;
            else
                side *= k;

            VorleAudioProcessor::decodeMidSide (mid, side, left, right);
        }
    }

    // The balance on both lanes at once. Addition commutes exactly and a product
    // with 1 is exact, so this rounds like the scalar steps: M = (L + R) × 0.5,
    // S = (L − R) × 0.5, one of them times k, then L = M + S, R = M − S.
    template <Balance balance>
    inline Float2 applyBalance (Float2 lr, float k) noexcept
    {
        if constexpr (balance == Balance::none)
        {
            return lr;
        }
        else
        {
            const auto rl = __builtin_shufflevector (lr, lr, 1, 0);
            const auto midSide = __builtin_shufflevector (lr + rl, lr - rl, 0, 2) * 0.5f;
            const auto scale = balance == Balance::scaleMid ? Float2 { k, 1.0f } : Float2 { 1.0f, k };
            const auto scaled = midSide * scale;
            const auto swapped = __builtin_shufflevector (scaled, scaled, 1, 0);
            return __builtin_shufflevector (scaled + swapped, scaled - swapped, 0, 2);
        }
    }

    // Each loop runs one stretch (see processInStretches) on copies of the sections:
    // mendFrame reaches the originals too, which would keep them in memory, and a
    // reload of the history in every sample costs half again as much.
    template <bool low, bool high>
    void processMono (float* left, int begin, int end, Section& lowShelves, Section& highShelves, BlockGains gains) noexcept
    {
        auto lowShelf = lowShelves, highShelf = highShelves;

        for (int i = begin; i < end; ++i)
        {
            auto l = left[i];

            if constexpr (low)  l = lowShelf.run (l);
            if constexpr (high) l = highShelf.run (l);

            left[i] = l * gains.output;
        }

        lowShelves = lowShelf;
        highShelves = highShelf;
    }

    template <bool low, bool high, Balance balance>
    void processStereo (float* left, float* right, int begin, int end,
                        SectionPair& lowShelfPair, SectionPair& highShelfPair, BlockGains gains) noexcept
    {
        auto lowShelves = lowShelfPair, highShelves = highShelfPair;

        for (int i = begin; i < end; ++i)
        {
            Float2 lr { left[i], right[i] };

            if constexpr (low)  lr = lowShelves.run (lr);
            if constexpr (high) lr = highShelves.run (lr);

            lr = applyBalance<balance> (lr, gains.balance) * gains.output;

            left[i] = lr[0];
            right[i] = lr[1];
        }

        lowShelfPair = lowShelves;
        highShelfPair = highShelves;
    }

    template <bool low, bool high, bool filterSide, Balance balance>
    void processMidSide (float* left, float* right, int begin, int end,
                         Section& lowShelves, Section& highShelves, BlockGains gains) noexcept
    {
        auto lowShelf = lowShelves, highShelf = highShelves;

        for (int i = begin; i < end; ++i)
        {
            float mid, side;
            VorleAudioProcessor::encodeMidSide (left[i], right[i], mid, side);

            auto& filtered = filterSide ? side : mid;

            if constexpr (low)  filtered = lowShelf.run (filtered);
            if constexpr (high) filtered = highShelf.run (filtered);

            float l, r;
            VorleAudioProcessor::decodeMidSide (mid, side, l, r);
            applyBalance<balance> (l, r, gains.balance);

            left[i] = l * gains.output;
            right[i] = r * gains.output;
        }

        lowShelves = lowShelf;
        highShelves = highShelf;
    }

    // Turns a block-constant flag into a compile-time one, so the sample loops
    // carry no decisions.
    template <typename Function>
    void withFlag (bool flag, Function&& function)
    {
        if (flag)
            function (std::true_type {});
        else
            function (std::false_type {});
    }

    template <typename Function>
    void withBalance (Balance balance, Function&& function)
    {
        switch (balance)
        {
            case Balance::scaleMid:  function (std::integral_constant<Balance, Balance::scaleMid> {}); break;
            case Balance::scaleSide: function (std::integral_constant<Balance, Balance::scaleSide> {}); break;
            case Balance::none:
            default:                 function (std::integral_constant<Balance, Balance::none> {}); break;
        }
    }
}

//==============================================================================
void VorleAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A host that reports no usable rate keeps the sections as they were rather than
    // turning every coefficient into NaN.
    const auto rateIsUsable = sampleRate > 0.0 && std::isfinite (sampleRate);

    {
        const juce::SpinLock::ScopedLockType lock (designLock);

        requestedFrequency.store ((double) parameters.getRawParameterValue ("frequency")->load());
        requestedGain.store ((double) parameters.getRawParameterValue ("tiltgain")->load());
        requestedQ.store ((double) parameters.getRawParameterValue ("slope")->load() * qPerSlope + minimumQ);

        for (size_t i = 0; i < designs.size(); ++i)
        {
            auto& design = designs[i];
            design.type = i < 2 ? BiquadFilter::lowShelf : BiquadFilter::highShelf;
            design.useBandwidth = false;

            if (rateIsUsable)
                design.sampleRate = sampleRate;
        }

        designPending.store (false);
        designAndPublish();
    }

    // A parameter change that found the lock taken above left its work to us.
    publishPendingDesigns (true);
}

void VorleAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    std::atomic<double>* target = nullptr;

    if (parameterID == "tiltgain")        target = &requestedGain;
    else if (parameterID == "frequency")  target = &requestedFrequency;
    else if (parameterID == "slope")      target = &requestedQ;
    else                                  return;

    // Two threads moving one parameter at once may deliver their calls out of
    // order; the parameter's present value is the one that must win.
    const auto* current = parameters.getRawParameterValue (parameterID);
    const auto v = (double) (current != nullptr ? current->load() : newValue);

    target->store (target == &requestedQ ? v * qPerSlope + minimumQ : v);
    designPending.store (true);
    publishPendingDesigns (false);
}

// Several threads may change parameters at once (host automation, the editor). A
// writer that finds another one designing does not wait: the one holding the lock
// sees the pending flag again after it is done and designs once more from the
// newest values. So the handler never blocks, whichever thread the host calls it on.
void VorleAudioProcessor::publishPendingDesigns (bool waitForOtherWriters)
{
    while (designPending.load())
    {
        if (waitForOtherWriters)
            designLock.enter();
        else if (! designLock.tryEnter())
            return;

        if (designPending.exchange (false))
            designAndPublish();

        designLock.exit();
    }
}

void VorleAudioProcessor::designAndPublish()
{
    const auto gain = requestedGain.load();
    const auto frequency = requestedFrequency.load();
    const auto q = requestedQ.load();

    for (size_t i = 0; i < designs.size(); ++i)
    {
        auto& design = designs[i];
        design.gainDb = i < 2 ? gain : -gain;
        design.frequency = frequency;
        design.q = q;
        design.updateCoefficients();
    }

    designExchange.back() = designs;
    designExchange.publish();
}

void VorleAudioProcessor::adoptPublishedDesigns() noexcept
{
    if (! designExchange.acquire())
        return;

    const auto& published = designExchange.front();
    BiquadFilter* sections[] = { &lowShelfLeft, &lowShelfRight, &highShelfLeft, &highShelfRight };

    for (size_t i = 0; i < published.size(); ++i)
    {
        auto& section = *sections[i];
        const auto& design = published[i];

        // Everything but the history, which belongs to the audio alone.
        section.b0 = design.b0;
        section.b1 = design.b1;
        section.b2 = design.b2;
        section.a1 = design.a1;
        section.a2 = design.a2;
        section.type = design.type;
        section.frequency = design.frequency;
        section.sampleRate = design.sampleRate;
        section.q = design.q;
        section.gainDb = design.gainDb;
        section.useBandwidth = design.useBandwidth;
    }
}

const BiquadFilter& VorleAudioProcessor::getSection (int index) const noexcept
{
    switch (index)
    {
        case 1:  return lowShelfRight;
        case 2:  return highShelfLeft;
        case 3:  return highShelfRight;
        default: return lowShelfLeft;
    }
}

//==============================================================================
void VorleAudioProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying silence must not drop the recursive sections into denormal slowdowns.
    juce::ScopedNoDenormals noDenormals;

    adoptPublishedDesigns();

    if (juce::roundToInt (enableValue->load (std::memory_order_relaxed)) == 0)
        return;

    const auto tiltMode = juce::roundToInt (tiltModeValue->load (std::memory_order_relaxed));
    const auto midSideMode = juce::roundToInt (midSideModeValue->load (std::memory_order_relaxed));
    const auto tilt = tiltGainValue->load (std::memory_order_relaxed);
    const auto balance = midSideTiltValue->load (std::memory_order_relaxed);
    const auto masterGain = masterGainValue->load (std::memory_order_relaxed);

    bool runLow = false, runHigh = false;

    switch (tiltMode)
    {
        case 0:  runLow = tilt < 0.0f; runHigh = tilt > 0.0f; break;   // cut
        case 1:  runLow = tilt > 0.0f; runHigh = tilt < 0.0f; break;   // boost
        case 2:  runLow = true;        runHigh = true;        break;   // tilt
        default: break;
    }

    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    const auto stereo = getTotalNumInputChannels() == 2 && buffer.getNumChannels() >= 2;
    float* const channels[] { buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr };
    auto* left = channels[0];
    auto* right = channels[1];

    const BlockGains gains { juce::Decibels::decibelsToGain (masterGain, -100.0f),
                             1.0f - std::abs (balance / 3.0f) };

    if (! stereo)
    {
        Section lowShelf (lowShelfLeft), highShelf (highShelfLeft);

        const auto mendFrame = [&] (int frame)
        {
            left[frame] = 0.0f;
            if (runLow)  lowShelf.restart();
            if (runHigh) highShelf.restart();
        };

        withFlag (runLow, [&] (auto low) { withFlag (runHigh, [&] (auto high) {
            processInStretches (left, right, numSamples, [&] (int begin, int end) {
                processMono<decltype (low)::value, decltype (high)::value> (left, begin, end, lowShelf, highShelf, gains);
            }, mendFrame);
        }); });

        lowShelf.storeHistory (lowShelfLeft);
        highShelf.storeHistory (highShelfLeft);
        return;
    }

    const auto balanceMode = balance < 0.0f ? Balance::scaleMid
                           : balance > 0.0f ? Balance::scaleSide
                                            : Balance::none;

    if (midSideMode == 2)
    {
        SectionPair lowShelves (lowShelfLeft, lowShelfRight), highShelves (highShelfLeft, highShelfRight);

        // Each channel has sections of its own, so a bad sample spoils only its own
        // channel, unless the balance mixes the two: then it spoils the frame.
        const auto mendFrame = [&] (int frame)
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                if (balanceMode == Balance::none && isSignal (channels[lane][frame]))
                    continue;

                channels[lane][frame] = 0.0f;
                if (runLow)  lowShelves.restart (lane);
                if (runHigh) highShelves.restart (lane);
            }
        };

        withFlag (runLow, [&] (auto low) { withFlag (runHigh, [&] (auto high) { withBalance (balanceMode, [&] (auto bal) {
            processInStretches (left, right, numSamples, [&] (int begin, int end) {
                processStereo<decltype (low)::value, decltype (high)::value, decltype (bal)::value> (
                    left, right, begin, end, lowShelves, highShelves, gains);
            }, mendFrame);
        }); }); });

        lowShelves.storeHistory (lowShelfLeft, lowShelfRight);
        highShelves.storeHistory (highShelfLeft, highShelfRight);
        return;
    }

    // Mid/side: only the first pair of sections runs, on the mid (0) or side (1) signal.
    if (midSideMode != 0 && midSideMode != 1)
        runLow = runHigh = false;

    Section lowShelf (lowShelfLeft), highShelf (highShelfLeft);

    // Mid and side each carry both channels: a bad sample in either spoils the frame.
    const auto mendFrame = [&] (int frame)
    {
        left[frame] = right[frame] = 0.0f;
        if (runLow)  lowShelf.restart();
        if (runHigh) highShelf.restart();
    };

    withFlag (runLow, [&] (auto low) { withFlag (runHigh, [&] (auto high) {
    withFlag (midSideMode == 1, [&] (auto side) { withBalance (balanceMode, [&] (auto bal) {
        processInStretches (left, right, numSamples, [&] (int begin, int end) {
            processMidSide<decltype (low)::value, decltype (high)::value, decltype (side)::value, decltype (bal)::value> (
                left, right, begin, end, lowShelf, highShelf, gains);
        }, mendFrame);
    }); }); }); });

    lowShelf.storeHistory (lowShelfLeft);
    highShelf.storeHistory (highShelfLeft);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorleAudioProcessor();
}

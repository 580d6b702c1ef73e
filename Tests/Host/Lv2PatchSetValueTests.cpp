#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "Lv2Library.h"

#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

// What an LV2 host that writes patch:Set messages into the built plug-in's control
// port itself finds after it sent a parameter a plain value that is not finite:
// the parameter at its last good value and the output finite; a finite value
// beyond the range still lands on the range's end. JUCE's own LV2 host clamps a
// value to the range before it sends it; other hosts pass on whatever their
// automation or a damaged session holds.

using kestrune::test::HostedPlugin;
using kestrune::test::Lv2Library;

namespace
{
    /** One instance of the built LV2, run as a host runs it: every port connected,
        a block at a time, the host's messages in its control input. */
    class RunningLv2
    {
    public:
        RunningLv2()
        {
            if (lv2.plugin == nullptr || lv2.state == nullptr || (instance = lv2.instantiate()) == nullptr)
                return;

            // The port indices of the bundle's dsp.ttl.
            for (uint32_t ch = 0; ch < 2; ++ch)
            {
                for (size_t i = 0; i < blockSize; ++i)
                    inputs[ch][i] = 0.5f * std::sin ((float) (i * (ch + 1)) * 0.05f);

                lv2.plugin->connect_port (instance, ch, inputs[ch].data());
                lv2.plugin->connect_port (instance, 2 + ch, outputs[ch].data());
            }

            lv2.plugin->connect_port (instance, 4, control.data());
            lv2.plugin->connect_port (instance, 5, notifications.data());
            lv2.plugin->connect_port (instance, 6, &latency);
            lv2.plugin->connect_port (instance, 7, &freeWheeling);
            lv2.plugin->connect_port (instance, 8, &enabled);

            if (lv2.plugin->activate != nullptr)
                lv2.plugin->activate (instance);
        }

        ~RunningLv2()
        {
            if (instance == nullptr)
                return;

            if (lv2.plugin->deactivate != nullptr)
                lv2.plugin->deactivate (instance);

            lv2.plugin->cleanup (instance);
        }

        bool isRunning() const noexcept { return instance != nullptr; }

        /** Sends the parameter with this id this plain value and runs a block; true
            when every output sample of the block is finite. */
        bool sendAndRun (const char* id, float value)
        {
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, lv2.getUridMap());
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (control.data()), control.size() * sizeof (control[0]));

            LV2_Atom_Forge_Frame sequence, object;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, lv2.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, lv2.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, lv2.map ((juce::String (JucePlugin_LV2URI) + ":" + id).toRawUTF8()));
            lv2_atom_forge_key (&forge, lv2.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
            lv2_atom_forge_pop (&forge, &sequence);

            // An output sequence arrives holding its capacity.
            auto* out = reinterpret_cast<LV2_Atom*> (notifications.data());
            out->size = (uint32_t) (notifications.size() * sizeof (notifications[0]) - sizeof (LV2_Atom));
            out->type = lv2.map (LV2_ATOM__Chunk);

            lv2.plugin->run (instance, blockSize);

            for (const auto& output : outputs)
                for (const auto sample : output)
                    if (! std::isfinite (sample))
                        return false;

            return true;
        }

        /** The parameter values in the state the plug-in saves for the host. */
        std::map<juce::String, double> savedValues()
        {
            struct Saved
            {
                LV2_URID key, stringType;
                juce::MemoryBlock block;
            } saved { lv2.map ((juce::String (JucePlugin_LV2URI) + ":StateString").toRawUTF8()), lv2.map (LV2_ATOM__String), {} };

            const LV2_Feature* const noFeatures[] { nullptr };
            lv2.state->save (instance, [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                           uint32_t type, uint32_t) -> LV2_State_Status
            {
                auto& into = *static_cast<Saved*> (handle);

                if (key == into.key && type == into.stringType)
                    into.block.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (value), (int) size));

                return LV2_STATE_SUCCESS;
            }, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, noFeatures);

            return HostedPlugin::getValuesInBlock (saved.block);
        }

        static constexpr uint32_t blockSize = 256;

    private:
        Lv2Library lv2;
        LV2_Handle instance = nullptr;
        std::array<std::array<float, blockSize>, 2> inputs {}, outputs {};
        std::array<uint64_t, 256> control {};
        std::array<uint64_t, 4096> notifications {};
        float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    };
}

TEST (Lv2PatchSetValue, ANonFiniteValueLeavesTheLastGoodOneAndAFiniteOneBeyondTheRangeIsClamped)
{
    RunningLv2 plugin;
    ASSERT_TRUE (plugin.isRunning());

    struct Parameter
    {
        const char* id;
        float minimum, maximum;
    };

    // The plain ranges the bundle describes to hosts.
    const Parameter parameters[] {
        { "tiltgain", -12.0f, 12.0f }, { "frequency", 200.0f, 10000.0f }, { "slope", 0.0f, 100.0f },
        { "midsidemode", 0.0f, 2.0f }, { "tiltmode", 0.0f, 2.0f }, { "enable", 0.0f, 1.0f },
        { "mastergain", -6.0f, 6.0f }, { "midsidetilt", -3.0f, 3.0f },
    };

    constexpr auto infinity = std::numeric_limits<float>::infinity();

    for (const auto& [id, minimum, maximum] : parameters)
    {
        const auto span = maximum - minimum;
        const auto at = [&] (float fraction) { return minimum + fraction * span; };

        // Each value follows a good one away from the end it could be clamped to.
        const struct
        {
            float good, sent;
            std::optional<float> clampedTo;
        } cases[] { { at (0.5f), std::numeric_limits<float>::quiet_NaN(), {} },
                    { at (0.25f), infinity, {} },
                    { at (0.75f), -infinity, {} },
                    { at (0.25f), maximum + span, maximum },
                    { at (0.75f), minimum - span, minimum } };

        for (const auto& [good, sent, clampedTo] : cases)
        {
            SCOPED_TRACE (juce::String (id) + " set to " + juce::String (sent) + " after " + juce::String (good));
            ASSERT_TRUE (plugin.sendAndRun (id, good));
            const auto kept = plugin.savedValues()[id];

            EXPECT_TRUE (plugin.sendAndRun (id, sent));
            const auto values = plugin.savedValues();
            ASSERT_EQ (values.count (id), 1u);
            EXPECT_NEAR (values.at (id), clampedTo ? (double) *clampedTo : kept, span * 1.0e-5f);
        }
    }
}

#include <gtest/gtest.h>

#include "HostedPlugin.h"

using kestrune::test::HostedPlugin;

// The chunk JUCE's VST3 wrapper hands the host is the plug-in's own block
// followed by a trailer of the wrapper's: a zero word, its private data (the
// bypass state), the private data's 64-bit size and "JUCEPrivateData". A host
// that reopens a damaged project hands all of it back; these tests damage the
// trailer and feed the chunk to the built VST3 through JUCE's hosting classes.

namespace
{
    const juce::String trailerMagic { "JUCEPrivateData" };
    constexpr size_t sizeFieldBytes = 8;

    size_t sizeFieldOffset (const juce::MemoryBlock& chunk)
    {
        return chunk.getSize() - (size_t) trailerMagic.length() - sizeFieldBytes;
    }

    juce::uint64 trailerSize (const juce::MemoryBlock& chunk)
    {
        return juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (chunk.getData()) + sizeFieldOffset (chunk));
    }

    juce::MemoryBlock withTrailerSize (juce::MemoryBlock chunk, juce::uint64 size)
    {
        auto* field = static_cast<juce::uint8*> (chunk.getData()) + sizeFieldOffset (chunk);

        for (size_t i = 0; i < sizeFieldBytes; ++i)
            field[i] = (juce::uint8) (size >> (8 * i));

        return chunk;
    }

    /** Replaces the private data with other bytes and writes their size. */
    juce::MemoryBlock withPrivateData (const juce::MemoryBlock& chunk, const juce::MemoryBlock& privateData)
    {
        const auto privateStart = sizeFieldOffset (chunk) - (size_t) trailerSize (chunk);

        juce::MemoryOutputStream out;
        out.write (chunk.getData(), privateStart);
        out << privateData;
        out.writeInt64 ((juce::int64) privateData.getSize());
        out << trailerMagic;
        return out.getMemoryBlock();
    }

    // Private data in bounds whose counts promise more than two thousand million
    // array entries: JUCE's generic reader would try to build them all.
    juce::MemoryBlock arrayBomb()
    {
        juce::MemoryOutputStream out;
        out.writeString ("JUCEPrivateData");
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        out.writeCompressedInt (6);
        out.writeByte (7);  // an array
        out.writeCompressedInt (0x7fffffff);
        return out.getMemoryBlock();
    }

    class HostedChunk : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            juce::String error;
            plugin = HostedPlugin::load (HostedPlugin::Format::vst3, error);
            ASSERT_NE (plugin, nullptr) << error;

            tilt = HostedPlugin::findParameter (*plugin, "Tilt");
            bypass = HostedPlugin::findParameter (*plugin, "Bypass");
            ASSERT_NE (tilt, nullptr);
            ASSERT_NE (bypass, nullptr);

            // The project as saved: "Tilt" at a quarter (-6), the host's bypass on.
            tilt->setValueNotifyingHost (0.25f);
            bypass->setValueNotifyingHost (1.0f);
            saved = HostedPlugin::getPluginBlock (*plugin, HostedPlugin::Format::vst3);
            ASSERT_GT (saved.getSize(), (size_t) trailerMagic.length() + 2 * sizeFieldBytes);
            ASSERT_EQ (juce::String (static_cast<const char*> (saved.getData()) + saved.getSize() - trailerMagic.length(),
                                     (size_t) trailerMagic.length()), trailerMagic);

            // Then changed before the project is reopened.
            tilt->setValueNotifyingHost (0.75f);
            bypass->setValueNotifyingHost (0.0f);
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::AudioProcessorParameter* tilt = nullptr;
        juce::AudioProcessorParameter* bypass = nullptr;
        juce::MemoryBlock saved;
    };
}

TEST_F (HostedChunk, AnIntactChunkRestoresTheValuesAndTheBypass)
{
    HostedPlugin::restorePluginBlock (*plugin, HostedPlugin::Format::vst3, saved);
    EXPECT_NEAR (tilt->getValue(), 0.25f, 1.0e-5f);
    EXPECT_EQ (bypass->getValue(), 1.0f);
}

struct TrailerCase
{
    const char* label;
    std::function<juce::MemoryBlock (const juce::MemoryBlock&)> damage;
    friend std::ostream& operator<< (std::ostream& os, const TrailerCase& c) { return os << c.label; }
};

class DamagedTrailer : public HostedChunk,
                       public ::testing::WithParamInterface<TrailerCase> {};

// The wrapper skips a trailer it cannot trust; the plug-in's own block, which
// carries its own length, still restores, and the bypass stays as it was.
TEST_P (DamagedTrailer, LeavesTheBypassAndRestoresThePluginsOwnData)
{
    HostedPlugin::restorePluginBlock (*plugin, HostedPlugin::Format::vst3, GetParam().damage (saved));

    EXPECT_NEAR (tilt->getValue(), 0.25f, 1.0e-5f);
    EXPECT_EQ (bypass->getValue(), 0.0f);

    // Still alive and processing.
    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Trailers, DamagedTrailer, ::testing::Values (
    TrailerCase { "size one byte too large", [] (const auto& c) { return withTrailerSize (c, sizeFieldOffset (c) - sizeFieldBytes + 1); } },
    TrailerCase { "size as large as the chunk", [] (const auto& c) { return withTrailerSize (c, c.getSize()); } },
    TrailerCase { "size of half the address space", [] (const auto& c) { return withTrailerSize (c, 0x7fffffffffffffffull); } },
    TrailerCase { "size all ones", [] (const auto& c) { return withTrailerSize (c, ~0ull); } },
    TrailerCase { "size one byte too small", [] (const auto& c) { return withTrailerSize (c, trailerSize (c) - 1); } },
    TrailerCase { "size of one byte", [] (const auto& c) { return withTrailerSize (c, 1); } },
    TrailerCase { "size zero", [] (const auto& c) { return withTrailerSize (c, 0); } },
    TrailerCase { "private data promising endless entries", [] (const auto& c) { return withPrivateData (c, arrayBomb()); } },
    TrailerCase { "private data of random bytes", [] (const auto& c)
                  {
                      juce::MemoryBlock noise (64);
                      juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
                      return withPrivateData (c, noise);
                  } }),
    [] (const auto& testInfo) { return juce::String (testInfo.param.label).replaceCharacters (" -", "__").toStdString(); });

TEST_F (HostedChunk, ATrailerWithoutThePluginsDataChangesNothing)
{
    juce::MemoryOutputStream onlyTrailer;
    onlyTrailer.writeInt64 (0);
    onlyTrailer.writeInt64 (0);
    onlyTrailer << trailerMagic;

    juce::MemoryOutputStream tooShort;
    tooShort << trailerMagic;

    for (const auto& chunk : { onlyTrailer.getMemoryBlock(), tooShort.getMemoryBlock(),
                               withTrailerSize (onlyTrailer.getMemoryBlock(), ~0ull) })
    {
        HostedPlugin::restorePluginBlock (*plugin, HostedPlugin::Format::vst3, chunk);
        EXPECT_NEAR (tilt->getValue(), 0.75f, 1.0e-5f);
        EXPECT_EQ (bypass->getValue(), 0.0f);
    }
}

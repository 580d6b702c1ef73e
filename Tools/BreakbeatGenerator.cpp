// Writes the standalone application's demo loop: two bars of a synthesised drum
// break at 93 BPM, 44.1 kHz, 16-bit stereo, every run byte for byte the same.
// Usage: BreakbeatGenerator <output.wav>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace
{
    constexpr int sampleRate = 44100;
    constexpr double bpm = 93.0;
    constexpr int bars = 2;
    constexpr int stepsPerBar = 16;
    // 2π, used to turn cycles per second into phase per sample.
    constexpr double twoPi = 6.283185307179586;

    // A fixed generator, so the noise of the snare and the hats never changes.
    struct Noise
    {
        // A zero seed would stay zero for ever; both seeds used here are nonzero.
        explicit Noise (std::uint32_t seed) : state (seed) {}

        double next()
        {
            // Three shift-and-xor steps (13, 17, 5) advance the 32-bit state; the same seed always
            // gives the same sequence.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The state spans 0 to 2^32−1, so dividing by 2^31 and subtracting 1 gives a value in
            // [−1, 1).
            return (double) state / 2147483648.0 - 1.0;
        }

        std::uint32_t state;
    };

    struct Stereo
    {
        std::vector<double> left, right;
    };

    enum class Drum { kick, snare, ghost, closedHat, openHat };

    struct Hit
    {
        int step;
        Drum drum;
        double velocity;
    };

    // Every hit wraps around the loop's end, so the loop plays without a seam.
    void addAt (Stereo& mix, std::size_t start, const std::vector<double>& left, const std::vector<double>& right)
    {
        // Example: a snare at step 31 starts at sample 220500 and lasts 13230 samples, but the
        // loop has 227613, so the last 6117 samples land at the loop's start.
        const auto length = mix.left.size();

        // Only left's size is used, so right must be at least as long; each caller passes two
        // buffers of equal length.
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            mix.left[(start + i) % length] += left[i];
            mix.right[(start + i) % length] += right[i];
        }
    }

    std::vector<double> kick (double velocity)
    {
        // 0.45 s at 44.1 kHz is 19845 samples.
        std::vector<double> out ((std::size_t) (0.45 * sampleRate));
        double phase = 0.0;

        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const auto t = (double) i / sampleRate;
            // Pitch falls from 158 Hz at the onset toward 48 Hz, with a 35 ms time constant.
            const auto frequency = 48.0 + 110.0 * std::exp (-t / 0.035);
            // Phase is summed sample by sample, so the falling pitch stays continuous; sin(2πft)
            // with a changing f would jump.
            phase += twoPi * frequency / sampleRate;
            // The click falls linearly from 0.35 to 0 over the first 4 ms.
            const auto click = t < 0.004 ? (1.0 - t / 0.004) * 0.35 : 0.0;
            out[i] = velocity * (std::sin (phase) * std::exp (-t / 0.22) + click);
        }

        return out;
    }

    // Body tones plus band-limited noise; each channel gets its own noise.
    std::vector<double> snare (double velocity, Noise& noise)
    {
        std::vector<double> out ((std::size_t) (0.3 * sampleRate));
        double low = 0.0, previous = 0.0;

        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const auto t = (double) i / sampleRate;
            const auto body = 0.5 * std::sin (twoPi * 185.0 * t) + 0.3 * std::sin (twoPi * 330.0 * t);
            const auto white = noise.next();
            // A one-pole low-pass with coefficient 0.35 smooths the white noise.
            low += 0.35 * (white - low);
            // The difference of successive low-passed values removes the low end as well, leaving
            // a band of noise.
            const auto band = low - previous;
            previous = low;
            out[i] = velocity * (body * std::exp (-t / 0.07) + 2.2 * band * std::exp (-t / 0.11));
        }

        return out;
    }

    std::vector<double> hat (double velocity, double decaySeconds, Noise& noise)
    {
        // Six decay time constants long, so the envelope ends near e^−6, about 0.25% of the start.
        // Closed hats get 4762 samples, open hats 31752.
        std::vector<double> out ((std::size_t) (6.0 * decaySeconds * sampleRate));
        double previous = 0.0;

        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const auto t = (double) i / sampleRate;
            const auto white = noise.next();
            // The difference of successive noise samples keeps mostly the high frequencies.
            const auto high = white - previous;
            previous = white;
            out[i] = velocity * 0.45 * high * std::exp (-t / decaySeconds);
        }

        return out;
    }

    // samples is taken by value, so the caller's buffer is left unchanged and the scaled copy is
    // returned.
    std::vector<double> scaled (std::vector<double> samples, double gain)
    {
        for (auto& s : samples)
            s *= gain;

        return samples;
    }

    const std::vector<Hit>& pattern()
    {
        // Built once on first call. The noise generators are shared across hits, so the order of
        // this list decides which noise each snare and hat gets; reordering it changes the output
        // bytes.
        static const std::vector<Hit> hits {
            // Bar 1
            { 0, Drum::kick, 1.0 }, { 3, Drum::kick, 0.55 }, { 10, Drum::kick, 0.9 },
            { 4, Drum::snare, 1.0 }, { 7, Drum::ghost, 0.35 }, { 9, Drum::ghost, 0.3 }, { 12, Drum::snare, 1.0 },
            // Bar 2, with a fill at its end
            { 16, Drum::kick, 1.0 }, { 18, Drum::kick, 0.7 }, { 26, Drum::kick, 0.85 }, { 27, Drum::kick, 0.5 },
            { 20, Drum::snare, 1.0 }, { 23, Drum::ghost, 0.35 }, { 28, Drum::snare, 0.95 },
            { 30, Drum::snare, 0.7 }, { 31, Drum::snare, 0.8 },
            // Hats on every eighth, open on the off-beat before each bar's end
            { 0, Drum::closedHat, 0.9 }, { 2, Drum::closedHat, 0.6 }, { 4, Drum::closedHat, 0.8 },
            { 6, Drum::closedHat, 0.6 }, { 8, Drum::closedHat, 0.9 }, { 10, Drum::closedHat, 0.6 },
            { 12, Drum::closedHat, 0.8 }, { 14, Drum::openHat, 0.7 },
            { 16, Drum::closedHat, 0.9 }, { 18, Drum::closedHat, 0.6 }, { 20, Drum::closedHat, 0.8 },
            { 22, Drum::closedHat, 0.6 }, { 24, Drum::closedHat, 0.9 }, { 26, Drum::openHat, 0.6 },
        };

        return hits;
    }

    Stereo render()
    {
        // 60 × 44100 / 93 / 4 ≈ 7112.9 samples per sixteenth step.
        const auto samplesPerStep = 60.0 * sampleRate / bpm / 4.0;
        // 7112.9 × 16 × 2 ≈ 227612.9, rounded to 227613 samples.
        const auto length = (std::size_t) std::lround (samplesPerStep * stepsPerBar * bars);

        Stereo mix { std::vector<double> (length), std::vector<double> (length) };
        // Separate generators give the two channels different noise, so the snare and hats sound
        // wider than in mono.
        Noise leftNoise (0x1234567u), rightNoise (0x7654321u);

        for (const auto& hit : pattern())
        {
            // Steps are rounded to the nearest sample; step 4 starts at 28452.
            const auto start = (std::size_t) std::lround (hit.step * samplesPerStep);

            switch (hit.drum)
            {
                case Drum::kick:
                {
                    const auto k = kick (hit.velocity);
                    addAt (mix, start, k, k);
                    break;
                }
                // The snare sits a little left, the hats a little right.
                case Drum::snare:
                case Drum::ghost:
                    // The left and right calls use separate generators, so the unspecified order
                    // in which arguments are evaluated can't change the result.
                    addAt (mix, start, snare (hit.velocity, leftNoise), scaled (snare (hit.velocity, rightNoise), 0.8));
                    break;
                case Drum::closedHat:
                    addAt (mix, start, scaled (hat (hit.velocity, 0.018, leftNoise), 0.6), hat (hit.velocity, 0.018, rightNoise));
                    break;
                case Drum::openHat:
                    addAt (mix, start, scaled (hat (hit.velocity, 0.12, leftNoise), 0.6), hat (hit.velocity, 0.12, rightNoise));
                    break;
            }
        }

        double peak = 0.0;

        // The peak is taken over both channels, so one gain keeps the stereo balance.
        for (std::size_t i = 0; i < length; ++i)
            peak = std::max ({ peak, std::abs (mix.left[i]), std::abs (mix.right[i]) });

        // The loudest sample is scaled to 0.89, leaving headroom below full scale. A silent mix
        // keeps gain 1 rather than dividing by zero.
        const auto gain = peak > 0.0 ? 0.89 / peak : 1.0;

        for (std::size_t i = 0; i < length; ++i)
        {
            mix.left[i] *= gain;
            mix.right[i] *= gain;
        }

        return mix;
    }

    // Writes the lowest byte first, as WAV requires; bytes is 2 or 4 here.
    void putLittleEndian (std::vector<char>& out, std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back ((char) ((value >> (8 * i)) & 0xff));
    }

    // Copies exactly four characters and no terminator, so each tag passed in must have four.
    void putText (std::vector<char>& out, const char* text)
    {
        out.insert (out.end(), text, text + 4);
    }

    std::vector<char> toWav (const Stereo& mix)
    {
        constexpr int channels = 2, bytesPerSample = 2;
        const auto frames = (std::uint32_t) mix.left.size();
        const auto dataBytes = frames * channels * bytesPerSample;

        std::vector<char> out;
        putText (out, "RIFF");
        // The RIFF size counts everything after these first 8 bytes: the remaining 36 header bytes
        // plus the samples. Here 227613 frames × 4 bytes give 910452 data bytes.
        putLittleEndian (out, 36 + dataBytes, 4);
        putText (out, "WAVE");
        putText (out, "fmt ");
        putLittleEndian (out, 16, 4);
        putLittleEndian (out, 1, 2);
        putLittleEndian (out, channels, 2);
        putLittleEndian (out, sampleRate, 4);
        // Byte rate 44100 × 2 × 2 = 176400; then block align 4 and 16 bits per sample.
        putLittleEndian (out, sampleRate * channels * bytesPerSample, 4);
        putLittleEndian (out, channels * bytesPerSample, 2);
        putLittleEndian (out, 8 * bytesPerSample, 2);
        putText (out, "data");
        putLittleEndian (out, dataBytes, 4);

        for (std::uint32_t i = 0; i < frames; ++i)
        {
            for (auto sample : { mix.left[i], mix.right[i] })
            {
                // Samples are interleaved left then right. After normalisation the peak is 0.89,
                // so the clamp only guards the range. Casting through int16 then uint16 keeps the
                // two's-complement bits for the byte writer.
                const auto value = (std::int16_t) std::lround (std::clamp (sample, -1.0, 1.0) * 32767.0);
                putLittleEndian (out, (std::uint16_t) value, 2);
            }
        }

        return out;
    }
}

int main (int argc, char** argv)
{
    // Exit code 2 reports wrong usage, and 1 a failed write.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }

    const auto wav = toWav (render());
    std::ofstream file (argv[1], std::ios::binary | std::ios::trunc);
    file.write (wav.data(), (std::streamsize) wav.size());

    // A failed open or write leaves the stream in a failed state, so one check after the write
    // covers both.
    if (! file)
    {
        std::fprintf (stderr, "could not write %s\n", argv[1]);
        return 1;
    }

    return 0;
}

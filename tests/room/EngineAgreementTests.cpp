// The engine is optimised (block-wise early reflections, the sixteen lines side by side, rotating
// phasors for the modulation); the plain per-sample version in reference/ is the oracle it must
// follow: within -80 dB of the signal's peak for every space, rate and bus, whatever the controls do.

#include "room/Engine.h"
#include "room/Spec.h"
#include "room/reference/ReferenceEngine.h"

#include <gtest/gtest.h>

namespace
{
struct Scene
{
    const char* name;
    std::function<void (room::Controls&, int block)> automate; // called before every block
};

std::vector<float> testSignal (int samples, int seed)
{
    // An impulse, a noise burst, a swept tone and then silence for the tail.
    juce::Random random (seed);
    std::vector<float> x ((size_t) samples);
    x[100] = 0.9f;
    for (int i = 2000; i < 6000 && i < samples; ++i)
        x[(size_t) i] = 0.5f * (random.nextFloat() - 0.5f);
    double phase = 0.0;
    for (int i = 9000; i < 20000 && i < samples; ++i)
    {
        phase += juce::MathConstants<double>::twoPi * (100.0 + 8000.0 * (i - 9000) / 11000.0) / 48000.0;
        x[(size_t) i] = 0.3f * (float) std::sin (phase);
    }
    return x;
}

double differenceDb (const std::vector<float>& a, const std::vector<float>& b)
{
    float peak = 0.0f, largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
    {
        peak = std::max (peak, std::abs (b[i]));
        largest = std::max (largest, std::abs (a[i] - b[i]));
    }
    return 20.0 * std::log10 (std::max (largest, 1e-30f) / std::max (peak, 1e-30f));
}

const Scene scenes[] {
    { "defaults", [] (room::Controls&, int) {} },
    { "size glides", [] (room::Controls& c, int block) { c.size = block < 40 ? 0.0f : 100.0f; } },
    { "everything moves", [] (room::Controls& c, int block)
      {
          c.decay = block < 60 ? 0.4f : 7.5f;
          c.predelay = (float) (block % 50) * 5.0f;
          c.early = block < 30 ? 100.0f : 10.0f;
          c.bass = block < 50 ? -100.0f : 80.0f;
          c.highs = block < 70 ? 0.0f : 100.0f;
          c.mod = block < 20 ? 100.0f : 0.0f;
          c.mix = block < 80 ? 100.0f : 35.0f;
          c.sendEq = (float) ((block / 25) % 5);
          c.sendEqPost = (block / 35) % 2 ? 1.0f : 0.0f;
      } },
    { "space switches", [] (room::Controls& c, int block) { c.space = (float) ((block / 30) % 4); } },
};
} // namespace

TEST (EngineAgreement, FollowsThePlainVersionWithinMinus80Db)
{
    constexpr int blockSize = 128;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int channels : { 1, 2 })
            for (int space = 0; space < room::numSpaces; ++space)
                for (const auto& scene : scenes)
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " ch, space "
                                  + juce::String (space) + ", " + scene.name);
                    room::Engine fast;
                    reference::Engine plain;
                    fast.prepare (rate);
                    plain.prepare (rate);

                    const int samples = (int) (0.75 * rate);
                    auto left = testSignal (samples, space + 1);
                    auto right = testSignal (samples, space + 11);
                    auto plainLeft = left, plainRight = right;

                    room::Controls c;
                    c.space = (float) space;
                    for (int start = 0, block = 0; start < samples; start += blockSize, ++block)
                    {
                        scene.automate (c, block);
                        const int n = std::min (blockSize, samples - start);
                        fast.process (left.data() + start, channels == 2 ? right.data() + start : nullptr, n, c);
                        plain.process (plainLeft.data() + start, channels == 2 ? plainRight.data() + start : nullptr, n, c);
                    }

                    EXPECT_LT (differenceDb (left, plainLeft), -80.0);
                    if (channels == 2)
                        EXPECT_LT (differenceDb (right, plainRight), -80.0);
                }
}

TEST (EngineAgreement, ModulatedLinesFollowTheSinePerSampleWithinMinus100Db)
{
    // White noise through a fully wet Hall at the default Mod: the sines, turned by rotation in
    // the engine and evaluated afresh every sample in the plain version, must move the sixteen
    // delays alike to far below what anyone hears. With Mod 0 the two agree to about -135 dB.
    for (float mod : { 30.0f, 100.0f })
    {
        constexpr double rate = 48000.0;
        room::Engine fast;
        reference::Engine plain;
        fast.prepare (rate);
        plain.prepare (rate);

        juce::Random random (7);
        std::vector<float> left ((size_t) (3 * rate)), right (left.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = random.nextFloat() - 0.5f;
            right[i] = random.nextFloat() - 0.5f;
        }
        auto plainLeft = left, plainRight = right;

        room::Controls c;
        c.space = 2.0f;
        c.mix = 100.0f;
        c.mod = mod;
        for (size_t start = 0; start < left.size(); start += 256)
        {
            const int n = (int) std::min<size_t> (256, left.size() - start);
            fast.process (left.data() + start, right.data() + start, n, c);
            plain.process (plainLeft.data() + start, plainRight.data() + start, n, c);
        }
        EXPECT_LT (differenceDb (left, plainLeft), -100.0) << "Mod " << mod;
        EXPECT_LT (differenceDb (right, plainRight), -100.0) << "Mod " << mod;
    }
}

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace room
{
/** The allpasses that smear each input channel before it enters the tail: up to six in series
    per channel, their lengths prime and spread from about 5 ms to 32 ms, the right channel's a
    little longer than the left's so that the two sides never line up. */
class Diffusers
{
public:
    static constexpr int maxStages = 6;

    /** Allocates. */
    void prepare (double sampleRate);
    void clear() noexcept;

    /** A stretch of stereo samples, in place, through the first `stages` allpasses of each side,
        each with coefficient g. The two chains are independent, and an allpass reads what it
        wrote a whole length ago: a stretch no longer than its length passes through it in one
        loop whose samples do not wait for each other, stage after stage. */
    void process (float* left, float* right, int numSamples, int stages, float g) noexcept
    {
        float* const io[2] { left, right };
        for (int j = 0; j < stages; ++j)
            for (int c = 0; c < 2; ++c)
            {
                auto& chain = chains[(std::size_t) c];
                float* const memory = chain.memory[(std::size_t) j].data();
                const int stageLength = chain.length[(std::size_t) j];
                int& position = chain.position[(std::size_t) j];
                for (int done = 0; done < numSamples;)
                {
                    const int run = std::min (numSamples - done, stageLength - position);
                    allpass (memory + position, io[c] + done, run, g);
                    done += run;
                    position += run;
                    if (position >= stageLength)
                        position = 0;
                }
            }
    }

    int length (int channel, int stage) const noexcept
    {
        return chains[(std::size_t) channel].length[(std::size_t) stage];
    }
    int memoryLength() const noexcept { return (int) chains[0].memory[0].size(); }

private:
    /** One allpass over a run of samples that does not wrap: slots[i] held sample i's input of a
        whole length ago. */
    static void allpass (float* slots, float* x, int numSamples, float g) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = slots[i];
            const float w = x[i] - g * v;
            slots[i] = w;
            x[i] = v + g * w;
        }
    }

    struct Chain
    {
        std::array<std::vector<float>, maxStages> memory;
        std::array<int, maxStages> length {};
        std::array<int, maxStages> position {};
    };
    std::array<Chain, 2> chains;
};
} // namespace room

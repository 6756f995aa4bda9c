#pragma once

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

    /** One sample of one channel through the first `stages` allpasses, each with coefficient g. */
    float process (int channel, float x, int stages, float g) noexcept
    {
        auto& chain = chains[(std::size_t) channel];
        for (int j = 0; j < stages; ++j)
        {
            float& slot = chain.memory[(std::size_t) j][(std::size_t) chain.position[(std::size_t) j]];
            const float v = slot;
            const float w = x - g * v;
            slot = w;
            x = v + g * w;
            if (++chain.position[(std::size_t) j] >= chain.length[(std::size_t) j])
                chain.position[(std::size_t) j] = 0;
        }
        return x;
    }

    int length (int channel, int stage) const noexcept { return chains[(std::size_t) channel].length[(std::size_t) stage]; }
    int memoryLength() const noexcept { return (int) chains[0].memory[0].size(); }

private:
    struct Chain
    {
        std::array<std::vector<float>, maxStages> memory;
        std::array<int, maxStages> length {};
        std::array<int, maxStages> position {};
    };
    std::array<Chain, 2> chains;
};
} // namespace room

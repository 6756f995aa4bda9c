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

    /** One stereo sample through the first `stages` allpasses of each side, each with coefficient
        g. The two chains are independent: stepping them together lets their latencies overlap. */
    void process (float x[2], int stages, float g) noexcept
    {
        for (int j = 0; j < stages; ++j)
            for (int c = 0; c < 2; ++c)
            {
                auto& chain = chains[(std::size_t) c];
                float& slot = chain.memory[(std::size_t) j][(std::size_t) chain.position[(std::size_t) j]];
                const float v = slot;
                const float w = x[c] - g * v;
                slot = w;
                x[c] = v + g * w;
                if (++chain.position[(std::size_t) j] >= chain.length[(std::size_t) j])
                    chain.position[(std::size_t) j] = 0;
            }
    }

    int length (int channel, int stage) const noexcept
    {
        return chains[(std::size_t) channel].length[(std::size_t) stage];
    }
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

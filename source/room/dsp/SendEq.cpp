#include "room/dsp/SendEq.h"

namespace room
{
void SendEq::prepare (double sampleRate)
{
    stages = makeSendEq (sampleRate);
}

void SendEq::reset() noexcept
{
    for (auto& stage : stages)
        stage.clear();
}

namespace
{
/** The three stages in series, each mixed in by its weight; x is one channel's sample or both
    channels' side by side, and stage (k, v) runs stage k on v. */
template<typename Samples, typename Stage> Samples weighted (Samples x, SendEq::Weights weights, Stage stage) noexcept
{
    Samples y = x + weights.lowCut * (stage (0, x) - x);
    y = y + weights.highCut * (stage (1, y) - y);
    return y + weights.dip * (stage (2, y) - y);
}
} // namespace

void SendEq::processWeighted (float* left, float* right, const Weights* weights, int numSamples) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    // Both channels side by side in vectors of two, each lane doing its channel's arithmetic, and
    // the filters' memories held in locals over the run: kept in the stages between samples, each
    // sample would wait on the stores of the one before.
    using Samples = float __attribute__ ((vector_size (8)));
    using Memory = double __attribute__ ((vector_size (16)));
    Memory s1[3], s2[3];
    for (size_t k = 0; k < 3; ++k)
    {
        s1[k] = Memory { stages[k].z1[0], stages[k].z1[1] };
        s2[k] = Memory { stages[k].z2[0], stages[k].z2[1] };
    }
    const auto stage = [&] (int k, Samples v)
    {
        const Memory y = stages[(size_t) k].step (__builtin_convertvector(v, Memory), s1[k], s2[k]);
        return __builtin_convertvector(y, Samples);
    };
    for (int n = 0; n < numSamples; ++n)
    {
        const Samples y = weighted (Samples { left[n], right[n] }, weights[n], stage);
        left[n] = y[0];
        right[n] = y[1];
    }
    for (size_t k = 0; k < 3; ++k)
    {
        stages[k].z1 = { s1[k][0], s1[k][1] };
        stages[k].z2 = { s2[k][0], s2[k][1] };
    }
#else
    float* const io[2] { left, right };
    for (int n = 0; n < numSamples; ++n)
        for (int c = 0; c < 2; ++c)
            io[c][n]
                = weighted (io[c][n], weights[n], [&] (int k, float v) { return stages[(size_t) k].process (v, c); });
#endif
}

void SendEqFades::prepare (double sampleRate)
{
    for (auto* weight : { &lowCut, &highCut, &dip })
    {
        weight->reset (sampleRate, 0.03);
        weight->setCurrentAndTargetValue (0.0f);
    }
}

void SendEqFades::setChoice (EqStages chosen) noexcept
{
    lowCut.setTargetValue (chosen.lowCut ? 1.0f : 0.0f);
    highCut.setTargetValue (chosen.highCut ? 1.0f : 0.0f);
    dip.setTargetValue (chosen.dip ? 1.0f : 0.0f);
}

void SendEqFades::jumpToChoice() noexcept
{
    for (auto* weight : { &lowCut, &highCut, &dip })
        weight->setCurrentAndTargetValue (weight->getTargetValue());
}
} // namespace room

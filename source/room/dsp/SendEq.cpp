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

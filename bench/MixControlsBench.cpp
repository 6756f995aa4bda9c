// What each mix control costs: the Hall at 48 kHz stereo on noise with one control on, beside the
// same Hall with none (control 0) in the same run. Width at 100 % is the control off.

#include "Blocks.h"

namespace
{
using bench::sampleRate;

struct Tempo final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (123.0);
        return info;
    }
};

/** The parameter and value each control case sets; the first sets nothing. */
const std::pair<const char*, float> controlCases[] { { "", 0 }, { "width", 100 }, { "width", 150 }, { "duck", 50 },
    { "freeze", 1 }, { "predelaySync", 11 } };

void mixControl (benchmark::State& state)
{
    const auto& [id, value] = controlCases[(size_t) state.range (0)];
    const int blockSize = (int) state.range (1);

    RoomAudioProcessor processor;
    Tempo tempo;
    processor.setPlayHead (&tempo);
    for (auto [name, plain] : { std::pair { "space", 2.0f }, { id, value } })
        if (auto* p = processor.parameters.getParameter (name))
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
    processor.prepareToPlay (sampleRate, blockSize);

    const auto source = bench::noiseBlock (blockSize);
    bench::playBlocks (processor, source, 200); // past the glides and the freeze's fade
    bench::timeBlocks (state, processor, source);
}
} // namespace

BENCHMARK (mixControl)->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 64, 512 } })->ArgNames ({ "control", "block" });

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace family
{
class IoStage;

/** What a processor of the family offers the kit's widgets: the strip and the meters reach a
    product only through this. */
class IoHost
{
public:
    virtual ~IoHost() = default;

    virtual juce::AudioProcessorValueTreeState& ioState() = 0;
    virtual IoStage& ioStage() = 0;
    virtual const char* ioOutputId() const { return "outGain"; }
    virtual bool ioHasMatch() const { return false; }
    virtual bool ioDark() const = 0;
};
} // namespace family

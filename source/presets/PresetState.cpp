#include "presets/PresetState.h"

#include "room/files/RoomFile.h"

#include <algorithm>
#include <cmath>

namespace room
{
// Every state the plug-in writes must stay readable. It carries at most two rooms (the one that
// plays and the A/B slot's), each at most ten seconds of four channels and their fold at 192 kHz
// or of one channel at 768 kHz, two bytes a sample, four characters of base 64 for three bytes.
static_assert (
    2.0 * std::max (5 * roomMaximumChannelsRate, roomMaximumRate) * roomMaximumSeconds * 2 * 4 / 3 + 1024 * 1024
    < (double) safe::largestXmlBytes);

int spaceIndexOfLayout (int stored, bool hasLayout) noexcept
{
    return ! hasLayout && (stored == 4 || stored == 5) ? stored - 1 : stored;
}

Preset presetOf (const FactoryPreset& factory)
{
    return { factory.name, factory.values, std::nullopt };
}

std::unique_ptr<juce::XmlElement> presetToXml (const Preset& preset)
{
    auto state = std::make_unique<juce::XmlElement> (stateKeys::root);
    state->setAttribute (presetKeys::layout, stateLayout);
    state->setAttribute (presetKeys::name, preset.name);
    for (int i = 0; i < numPresetValues; ++i)
    {
        auto* param = state->createNewChildElement (stateKeys::param);
        param->setAttribute ("id", presetIds[(size_t) i]);
        param->setAttribute ("value", (double) preset.values[(size_t) i]);
    }
    if (preset.room)
        writeStoredRoom (*state, preset.room->responses, preset.room->sampleRate, preset.room->name);
    return state;
}

namespace
{

/** The values the "PARAM" children give, each in its range; nothing where one is not a finite number. */
std::array<std::optional<float>, numPresetValues> readParams (const juce::XmlElement& parent)
{
    std::array<std::optional<float>, numPresetValues> values;
    for (const auto* param : parent.getChildWithTagNameIterator (stateKeys::param))
    {
        const auto id = param->getStringAttribute ("id");
        for (int i = 0; i < numPresetValues; ++i)
        {
            if (id != presetIds[(size_t) i] || ! param->hasAttribute ("value"))
                continue;
            const double value = param->getDoubleAttribute ("value");
            if (std::isfinite (value))
                values[(size_t) i] = presetParameter (i).clamp ((float) value);
        }
    }
    if (auto& space = values[0])
        space = (float) spaceIndexOfLayout ((int) std::lround (*space), parent.hasAttribute (presetKeys::layout));
    return values;
}
} // namespace

std::optional<Preset> presetFromXml (const juce::XmlElement& state)
{
    if (! state.hasTagName (stateKeys::root) || state.getStringAttribute (presetKeys::name).trim().isEmpty())
        return std::nullopt;

    Preset preset;
    preset.name = state.getStringAttribute (presetKeys::name).trim();
    const auto values = readParams (state);
    for (int i = 0; i < numPresetValues; ++i)
    {
        // A preset sets every value it knows of; one saved by 1.8.1 knows the first ones only.
        if (! values[(size_t) i] && i < numPresetValuesOf181)
            return std::nullopt;
        preset.values[(size_t) i] = values[(size_t) i].value_or (presetParameter (i).defaultValue);
    }
    preset.room = readStoredRoom (state);
    return preset;
}

PresetValues valuesOfParams (const juce::XmlElement& parent)
{
    const auto read = readParams (parent);
    PresetValues values {};
    for (int i = 0; i < numPresetValues; ++i)
        values[(size_t) i] = read[(size_t) i].value_or (presetParameter (i).defaultValue);
    return values;
}

juce::MemoryBlock presetChunk (const Preset& preset)
{
    // JUCE's XML-in-binary wrapper: magic "VC2!", the text's length, the text, a zero byte.
    juce::MemoryBlock chunk;
    {
        juce::MemoryOutputStream out (chunk, false);
        out.writeInt ((int) safe::xmlBinaryMagic);
        out.writeInt (0);
        presetToXml (preset)->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) chunk.getSize() - 9);
    chunk.copyFrom (&length, 4, 4);
    return chunk;
}
} // namespace room

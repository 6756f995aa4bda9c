// The readers of XML that files anyone can hand a user carry, without a plug-in around them so
// that a run reaches millions of inputs: the guard in front of JUCE's parser, a preset file's
// reader and the listing's look at its first bytes, and what a project's state reads of its rooms
// and values.

#include "presets/UserPresets.h"
#include "room/files/RoomText.h"
#include "safe/Xml.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);
    juce::String why;
    (void) room::headStartsPreset (text.substr (0, 4096), why);
    (void) room::presetOfFileText (text, why);
    (void) safe::parseXmlFromBinary (data, size);

    if (const auto state = safe::parseXml (text))
    {
        (void) room::valuesOfParams (*state);
        (void) room::readStoredRoom (*state);
        for (const auto* slot : state->getChildWithTagNameIterator ("SLOT"))
            (void) room::readStoredRoom (*slot);
    }
    return 0;
}

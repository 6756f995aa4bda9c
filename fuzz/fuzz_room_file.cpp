// Any bytes as a room file, under each of the extensions the room chooser offers: the first byte
// picks the extension, the rest is the file.

#include "room/files/RoomFile.h"
#include "room/files/RoomShape.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept for the whole process, never shut down: libFuzzer exits without unwinding our statics.
    new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::TemporaryFile folder;
    static const bool made = folder.getFile().createDirectory().wasOk();
    juce::ignoreUnused (made);

    if (size == 0)
        return 0;
    static const char* extensions[] { ".wav", ".aiff", ".flac" };
    const auto file = folder.getFile().getChildFile (juce::String ("room") + extensions[data[0] % 3]);
    file.replaceWithData (data + 1, size - 1);

    if (auto room = room::readRoomFile (file))
    {
        const auto n = room->length();
        if (n < 64 || n > (size_t) (room::roomMaximumRate * 10.0) || room->responses.size() > 4)
            __builtin_trap();
        for (const auto& response : room->responses)
            if (response.size() != n)
                __builtin_trap();
        room::normaliseRoom (room->responses);
        for (const auto& response : room->responses)
            for (float x : response)
                if (! std::isfinite (x) || std::abs (x) > 1.0f)
                    __builtin_trap();
    }
    return 0;
}

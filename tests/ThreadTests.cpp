// A host may restore a project on a thread of its own while blocks play and the editor is open:
// each side must only ever see a whole room and a whole theme. Run under ThreadSanitizer by
// scripts/tsan.sh, where a data race fails the test.

#include "PluginProcessor.h"
#include "room/tables/Spec.h"
#include "safe/Xml.h"
#include "support/Presets.h"
#include "support/Processor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
juce::MemoryBlock stateWithRoom (int roomLength, bool dark, const juce::String& name)
{
    RoomAudioProcessor source;
    std::vector<float> samples ((size_t) roomLength);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::exp (-6.0f * (float) i / (float) roomLength) * ((i % 5) == 0 ? 1.0f : -0.3f);
    source.setRoom (samples, 48000.0, name);
    source.parameters.state.setProperty ("darkMode", dark, nullptr);
    test::setPlain (source.parameters, "space", (float) room::roomFileSpace);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

void tick (juce::Component& c)
{
    if (auto* timer = dynamic_cast<juce::Timer*> (&c))
        timer->timerCallback();
    for (auto* child : c.getChildren())
        tick (*child);
}
} // namespace

TEST (Threads, RestoringRoomsOnAnotherThreadWhileBlocksPlayAndTheEditorDraws)
{
    const juce::MemoryBlock states[] { stateWithRoom (4800, true, "Short"), stateWithRoom (96000, false, "Long") };

    RoomAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    std::atomic<bool> done { false };
    std::thread restorer (
        [&]
        {
            for (int i = 0; i < 40; ++i)
                processor.setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize());
            done = true;
        });
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (9);
            while (! done)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (ch, i, random.nextFloat() - 0.5f);
                processor.processBlock (block, midi);
                ASSERT_TRUE (test::allFinite (block));
            }
        });

    // The message thread: the processor's timer and every timer of the editor, and its pictures.
    while (! done)
    {
        processor.timerCallback();
        tick (*editor);
        editor->createComponentSnapshot (editor->getLocalBounds());
        if (const auto room = processor.loadedRoom())
        {
            ASSERT_EQ (room->length(), room->name == "Short" ? 4800u : 96000u) << "one whole room";
        }
    }
    restorer.join();
    audio.join();

    const auto room = processor.loadedRoom();
    ASSERT_NE (room, nullptr);
    EXPECT_EQ (room->name, "Long");
    EXPECT_FALSE (processor.ioDark());
    processor.editorBeingDeleted (editor.get());
}

namespace
{
/** The name of the preset whose values these are, or "" when they are no whole preset of the set. */
juce::String presetOf (const room::PresetValues& values, const std::vector<room::Preset>& set)
{
    for (const auto& preset : set)
        if (test::sameSettings (values, preset.values))
            return preset.name;
    return {};
}
} // namespace

TEST (Threads, SavingOnAnotherThreadWhileTheSlotsFlipSavesAWholePairEveryTime)
{
    // Every change below sets a whole preset into a slot: a save may fall before or after any of
    // them, never inside one.
    const std::vector<room::Preset> set { test::factoryPreset ("Vocal Plate"), test::factoryPreset ("Cathedral"),
        test::factoryPreset ("Small Studio"), test::factoryPreset ("Dark Plate") };
    RoomAudioProcessor processor;
    processor.presets.apply (set[0]);
    processor.presets.switchSlot();
    processor.presets.apply (set[1]);

    std::atomic<bool> done { false };
    std::atomic<int> saved { 0 };
    std::vector<juce::MemoryBlock> saves;
    std::thread saver (
        [&]
        {
            while (! done)
            {
                processor.getStateInformation (saves.emplace_back());
                ++saved;
            }
        });

    // However the two threads are scheduled, the saves fall among the changes.
    for (int round = 0; round < 3000 || saved < 300; ++round)
    {
        if (round % 3 == 0)
            processor.presets.switchSlot();
        else if (round % 3 == 1)
            processor.presets.copySlot (round % 2 == 0);
        else
            processor.presets.apply (set[(size_t) (round / 3) % set.size()]);
    }
    done = true;
    saver.join();

    for (const auto& save : saves)
    {
        const auto xml = safe::parseXmlFromBinary (save.getData(), save.getSize());
        ASSERT_NE (xml, nullptr);
        const auto playing = presetOf (room::valuesOfParams (*xml), set);
        ASSERT_TRUE (playing.isNotEmpty()) << xml->toString();
        const auto* slot = xml->getChildByName ("SLOT");
        EXPECT_TRUE (
            presetOf (slot != nullptr ? room::valuesOfParams (*slot) : room::valuesOfParams (*xml), set).isNotEmpty())
            << xml->toString();
        if (xml->hasAttribute ("loadedPreset"))
        {
            EXPECT_EQ (xml->getStringAttribute ("loadedPreset"), playing) << "the mark is the sound's";
        }
    }

    const auto last = safe::parseXmlFromBinary (saves.back().getData(), saves.back().getSize());
    RoomAudioProcessor restored;
    restored.setStateInformation (saves.back().getData(), (int) saves.back().getSize());
    EXPECT_EQ (restored.presets.name(), last->getStringAttribute ("loadedPreset"));
    EXPECT_EQ (restored.presets.slotBActive(), last->getStringAttribute ("abSlot") == "B");
}

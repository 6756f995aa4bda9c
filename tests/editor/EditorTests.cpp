/*
 * Builds the plug-in's editor around a real processor, without a host window, and checks what a
 * user would see: layout, texts, colours, help and the effect of loading a room. Tests write a
 * parameter through the processor, call the editor's timerCallback by hand where it picks changes
 * up on its timer, and then read the child components back. Controls are found by type and
 * position among the editor's children, so the order in which the editor adds its children is part
 * of what these tests rely on. Two value-parameterised suites run one check over a table of rows,
 * one for the text formatters and one for the knobs.
 */
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "family/ScalingEditor.h"
#include "family/Settings.h"
#include "room/tables/Spec.h"

#include "support/AudioFiles.h"
#include "support/Children.h"
#include "support/MouseEvents.h"
#include "support/Pixels.h"
#include "support/Processor.h"
#include "support/Rows.h"

#include <gtest/gtest.h>

namespace
{
using test::childrenOf;

// A fresh processor and editor for each test, with handles on the knobs and the loader button. The
// pointers in knobs and loadButton are borrowed from the editor and are valid only while it lives.
struct Editor : testing::Test
{
    // A failed ASSERT here makes googletest skip the test body, so the tests may index knobs from
    // 0 to 9 without checking the size again.
    void SetUp() override
    {
        editor = std::make_unique<RoomAudioProcessorEditor> (processor);
        knobs = childrenOf<juce::Slider> (*editor);
        ASSERT_EQ (knobs.size(), 10u);
        // The loader is the first TextButton among the children; the lower line's button is the
        // second, which is why that test asks for at (1).
        loadButton = childrenOf<juce::TextButton> (*editor).at (0);
    }

    // Writes only the parameter, in its plain value (the index of the choice). The editor's mode
    // does not follow until timerCallback runs.
    void setSpace (int index) { test::setPlain (processor.parameters, "space", (float) index); }

    // Writes a synthetic room as a 24-bit WAV into the test's folder and returns what the writer
    // gives back. The rate and the sample count together set the length: 88200 samples at 44100 Hz
    // make 2 s.
    juce::File writeRoom (const juce::String& name, double rate, int samples, int channels = 1)
    {
        // TemporaryFile only reserves a unique path, so the path is turned into a directory here
        // before a file goes into it. Calling this again for a second room is harmless, as the
        // directory may already exist.
        const auto file = folder.getFile().getChildFile (name);
        folder.getFile().createDirectory();
        juce::AudioBuffer<float> audio (channels, samples);
        // A repeating seven-step pattern from -1 to 1 under a decay that falls to about e^-4, or
        // 0.018, at the end. The channel number shifts the pattern, so two channels differ: sample
        // 0 is -1 in the first and -2/3 in the second.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                audio.setSample (ch, i, std::exp (-4.0f * (float) i / (float) samples) * (((i + ch) % 7) - 3) / 3.0f);
        juce::WavAudioFormat wav;
        return test::writeAudioFile (file, wav, audio, rate, 24);
    }

    // Runs before the members are destroyed. The folder has to be emptied here because
    // TemporaryFile's own clean-up deletes a single file and cannot remove a directory that still
    // has files in it.
    void TearDown() override { folder.getFile().deleteRecursively(); }

    // Declared before the editor, which refers to it: members are destroyed in reverse order, so
    // the editor goes first.
    RoomAudioProcessor processor;
    std::unique_ptr<RoomAudioProcessorEditor> editor;
    std::vector<juce::Slider*> knobs; // size, decay, predelay, early, bass, highs, mod, mix; width, duck
    juce::TextButton* loadButton = nullptr;
    juce::TemporaryFile folder;
};
} // namespace

namespace
{
// One formatter, one value and the exact text expected. The name from the base row becomes the
// test's name, so it must be unique in the suite and made of letters, digits or underscores.
struct ShownValue : test::Row
{
    // A plain function pointer, so the lambdas in the table must not capture anything.
    juce::String (*format) (double);
    double value;
    const char* expected;
};

class EditorText : public testing::TestWithParam<ShownValue>
{
};
} // namespace

TEST_P (EditorText, ReadsAsAMusicianWritesIt)
{
    EXPECT_EQ (GetParam().format (GetParam().value), GetParam().expected);
}

// The values sit at the points where the format changes: seconds turn to milliseconds below 1.0, a
// whole number of milliseconds loses its decimal from 10 on (8.0 ms, but 10 ms) while a half keeps
// it (35.5 ms), and a signed value that rounds to zero, such as 0.4, loses both its sign and its
// percent sign.
INSTANTIATE_TEST_SUITE_P (TimesAndPercentages, EditorText,
    testing::Values (ShownValue { "SecondsBelowOne", [] (double v) { return secondsText (v); }, 0.95, "950 ms" },
        ShownValue { "OneSecond", [] (double v) { return secondsText (v); }, 1.0, "1.0 s" },
        ShownValue { "TenSeconds", [] (double v) { return secondsText (v); }, 10.0, "10.0 s" },
        ShownValue { "MillisecondsWhole", [] (double v) { return valueText::milliseconds (v); }, 8.0, "8.0 ms" },
        ShownValue { "MillisecondsHalf", [] (double v) { return valueText::milliseconds (v); }, 9.5, "9.5 ms" },
        ShownValue { "TenMilliseconds", [] (double v) { return valueText::milliseconds (v); }, 10.0, "10 ms" },
        ShownValue {
            "MillisecondsAboveTenWithAHalf", [] (double v) { return valueText::milliseconds (v); }, 35.5, "35.5 ms" },
        ShownValue { "PercentRounded", [] (double v) { return valueText::percent (v); }, 49.6, "50 %" },
        ShownValue { "SignedZero", [] (double v) { return valueText::signedPercent (v); }, 0.0, "0" },
        ShownValue { "SignedRoundedToZero", [] (double v) { return valueText::signedPercent (v); }, 0.4, "0" },
        ShownValue { "SignedPlusOne", [] (double v) { return valueText::signedPercent (v); }, 1.0, "+1 %" },
        ShownValue { "SignedMinusOne", [] (double v) { return valueText::signedPercent (v); }, -1.0, "-1 %" },
        ShownValue { "SignedMinusTwenty", [] (double v) { return valueText::signedPercent (v); }, -20.0, "-20 %" }),
    test::RowName());

TEST_F (Editor, LaysOutAtItsBaseSize)
{
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 540);
    // The eight main knobs share a row of cells 91 pixels wide starting at x 34. Each knob is
    // inset by 6 on both sides, 6 + 79 + 6 = 91, so knob 1 starts at 34 + 91 + 6 = 131.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (knobs[(size_t) i]->getBounds(), juce::Rectangle<int> (34 + 91 * i + 6, 262, 79, 116)) << i;
    // 34 + 8 * 91 = 762: the cells fill the row without a remainder.
    EXPECT_EQ (knobs[7]->getRight() + 6, 762) << "the last cell's end";
    EXPECT_EQ (childrenOf<RoomAudioProcessorEditor::RoomView> (*editor).at (0)->getBounds(),
        juce::Rectangle<int> (46, 72, 708, 140));
    EXPECT_EQ (childrenOf<RoomAudioProcessorEditor::SendEqSwitch> (*editor).at (0)->getBounds(),
        juce::Rectangle<int> (112, 450, 310, 60));
    const auto segmented = childrenOf<SegmentedControl> (*editor);
    EXPECT_EQ (segmented.at (0)->getBounds(), juce::Rectangle<int> (176, 18, 340, 30));
    // Centred on the same height as the send EQ switch: 465 + 15 and 450 + 30 are both 480.
    EXPECT_EQ (segmented.at (1)->getBounds(), juce::Rectangle<int> (434, 465, 92, 30));
    EXPECT_TRUE (segmented.at (1)->pills);
    // The button has its place even while it is hidden outside room file mode. Its right edge, 624
    // + 130 = 754, lines up with the room view's, 46 + 708.
    EXPECT_EQ (loadButton->getBounds(), juce::Rectangle<int> (624, 70, 130, 26));
    EXPECT_EQ (childrenOf<ThemeButton> (*editor).at (0)->getBounds(), juce::Rectangle<int> (748, 20, 28, 28));
    EXPECT_EQ (childrenOf<HelpButton> (*editor).at (0)->getBounds(), juce::Rectangle<int> (714, 20, 28, 28));
}

// The line under the knobs: inside the panel between the knobs' cells (which end at y 378) and the
// send EQ row (from y 450), its controls left to right and clear of each other.
TEST_F (Editor, LaysOutTheLowerLineUnderTheKnobs)
{
    // Listed in their order on screen, because the loop compares each one with its left neighbour.
    const std::vector<juce::Component*> line { knobs[8], knobs[9], childrenOf<ChoiceMenu> (*editor).at (0),
        childrenOf<juce::ToggleButton> (*editor).at (0), childrenOf<juce::TextButton> (*editor).at (1) };
    for (size_t i = 0; i < line.size(); ++i)
    {
        const auto bounds = line[i]->getBounds();
        EXPECT_TRUE (juce::Rectangle<int> (34, 384, 732, 44).contains (bounds)) << i << ": " << bounds.toString();
        if (i > 0)
        {
            // Touching edges are allowed: a right edge equal to the next left edge does not
            // overlap, as juce::Rectangle's right edge is exclusive.
            EXPECT_LE (line[i - 1]->getRight(), bounds.getX()) << i;
        }
        // Compares against all the editor's direct children, not just this line, so a control from
        // another row that strays into it is caught too. Hidden and empty components are passed
        // over, since they cover nothing.
        for (auto* other : editor->getChildren())
        {
            if (other == line[i] || ! other->isVisible() || other->getBounds().isEmpty())
                continue;
            EXPECT_FALSE (other->getBounds().intersects (bounds)) << i << " overlaps " << other->getTitle();
        }
    }
    EXPECT_EQ (knobs[8]->getTextBoxPosition(), juce::Slider::TextBoxRight);
}

TEST (ScalingEditor, IsWhatThePlugInHandsItsHost)
{
    // Set before the editor is created, so that a scale stored by an earlier run cannot play a
    // part.
    family::storeScale (1.0);
    RoomAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* frame = dynamic_cast<family::ScalingEditor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    // Larger than the 800 by 540 of the room editor alone, because the frame's content also holds
    // the level meters and the input/output strip.
    EXPECT_EQ (frame->getBaseWidth(), 928);
    EXPECT_EQ (frame->getBaseHeight(), 618);
    // The processor is told while the editor still exists; the unique_ptr deletes it at the end of
    // the scope, ahead of the processor declared before it.
    processor.editorBeingDeleted (editor.get());
}

namespace
{
// The row's name is also the parameter's ID, so it must match the ID exactly; it names the test as
// well.
struct KnobRow : test::Row
{
    size_t index; // in the row of knobs, left to right
    const char* shown;
};

// Combines the Editor fixture with a parameter. WithParamInterface is used rather than
// TestWithParam, which would bring in testing::Test a second time.
class EditorKnob : public Editor, public testing::WithParamInterface<KnobRow>
{
};
} // namespace

TEST_P (EditorKnob, ShowsItsParameterAndDoubleClickGoesBackToTheDefault)
{
    const auto& row = GetParam();
    auto* knob = knobs[row.index];
    auto* parameter = processor.parameters.getParameter (row.name);
    // Nothing has been moved yet, so this text is the parameter's default as the user reads it.
    EXPECT_EQ (knob->getTextFromValue (knob->getValue()), row.shown);
    EXPECT_TRUE (knob->isTextBoxEditable());

    // Moved away, then double-clicked: the parameter is back at its default.
    parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
    // The parameter was sent to the end of its range farther from its default, at least 0.5 away
    // in normalised terms, so a double-click that did nothing would fail the check below.
    knob->mouseDoubleClick (test::mouseEventAt (*knob, knob->getLocalBounds().getCentre()));
    EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P (EveryKnob, EditorKnob,
    testing::Values (KnobRow { "size", 0, "50 %" }, KnobRow { "decay", 1, "1.6 s" },
        KnobRow { "predelay", 2, "8.0 ms" }, KnobRow { "early", 3, "70 %" }, KnobRow { "bass", 4, "0" },
        KnobRow { "highs", 5, "55 %" }, KnobRow { "mod", 6, "30 %" }, KnobRow { "mix", 7, "25 %" },
        KnobRow { "width", 8, "100 %" }, KnobRow { "duck", 9, "0 %" }),
    test::RowName());

TEST_F (Editor, DecayBelowASecondReadsInMillisecondsAndTypedTextKeepsItsValue)
{
    // The decay box says "950 ms" below a second; confirming that text keeps 0.95 s.
    knobs[1]->setValue (0.95, juce::sendNotificationSync);
    EXPECT_EQ (knobs[1]->getTextFromValue (knobs[1]->getValue()), "950 ms");
    // The unit has to be read along with the number: taken alone, "950" would mean 950 seconds.
    EXPECT_NEAR (knobs[1]->getValueFromText ("950 ms"), 0.95, 1e-9);
    EXPECT_NEAR (knobs[1]->getValueFromText ("2.5 s"), 2.5, 1e-9);
}

TEST_F (Editor, RoomFileModeShowsTheLoaderAndTheRoomTextsAfterOneTick)
{
    // Kept so the way back can be checked for exactly the same text at the end.
    const auto algorithmicHelp = knobs[0]->getTooltip();
    setSpace (room::roomFileSpace);
    EXPECT_FALSE (loadButton->isVisible()) << "modes change only on the timer";
    editor->timerCallback();
    EXPECT_TRUE (loadButton->isVisible());
    EXPECT_TRUE (knobs[0]->getTooltip().startsWith ("Stretches the loaded room in time."));
    EXPECT_TRUE (knobs[1]->getTooltip().startsWith ("How much of the loaded room is played."));
    EXPECT_TRUE (knobs[3]->getTooltip().startsWith ("How loud the first part of the loaded room"));
    EXPECT_TRUE (knobs[6]->getTooltip().startsWith ("How much the loaded room drifts"));
    EXPECT_TRUE (knobs[2]->getTooltip().startsWith ("The wait before the reverb starts.")) << "same in both modes";

    // An algorithmic space again: the loader must go away and the help must return, also on a
    // tick.
    setSpace (2);
    editor->timerCallback();
    EXPECT_FALSE (loadButton->isVisible());
    EXPECT_EQ (knobs[0]->getTooltip(), algorithmicHelp);
}

// The send EQ's help is put together from the switch's labels and the filters' frequencies: it
// must still read, word for word, as written for the user.
TEST_F (Editor, SendEqHelpNamesEachCellWithItsFilterFrequencies)
{
    // The frequencies are written out here instead of being taken from the filters' constants, so
    // changing a filter or a label fails this test until the wording has been read again.
    EXPECT_EQ (childrenOf<RoomAudioProcessorEditor::SendEqSwitch> (*editor).at (0)->getTooltip(),
        "An EQ on what goes INTO the reverb, as on an aux send; the dry sound is not touched. Off: no EQ. Low cut: "
        "high-pass at 150 Hz (keeps the lows out of the reverb, so it stays clean). High cut: low-pass at 5.5 kHz (a "
        "darker, softer reverb). Both: both. Both + dip: both, and a gentle scoop out of the middle around 800 Hz (the "
        "reverb is clear of the voice or the snare's body).");
}

TEST_F (Editor, FollowsTheProjectsThemeWithinOneTick)
{
    // Takes a new snapshot on each call and reads one pixel near the top left corner, where only
    // the background is drawn. The tolerance of 3 leaves room for the gradient and rounding.
    const auto pixel = [&] { return editor->createComponentSnapshot ({ 0, 0, 8, 8 }).getPixelAt (4, 4); };
    EXPECT_TRUE (test::near (pixel(), FamilyPalette::light().backgroundTop, 3));

    processor.parameters.state.setProperty ("darkMode", true, nullptr); // as a restored project does
    // Setting the property changes only the state tree; this brings themeState in line with it,
    // and the tick after that repaints the editor's colours.
    processor.themeState.followTree();
    editor->timerCallback();
    EXPECT_TRUE (test::near (pixel(), FamilyPalette::dark().backgroundTop, 3));
    // The knobs' own colours must change as well, not just the painted background.
    EXPECT_EQ (knobs[0]->findColour (juce::Slider::textBoxTextColourId), FamilyPalette::dark().textMuted);

    // Another instance's theme switch changes only the default for new projects.
    RoomAudioProcessor other;
    other.themeState.toggle();
    editor->timerCallback();
    EXPECT_TRUE (test::near (pixel(), FamilyPalette::dark().backgroundTop, 3));
}

TEST_F (Editor, EveryControlExplainsItself)
{
    setSpace (room::roomFileSpace);
    editor->timerCallback(); // the loader too
    testing::internal::CaptureStdout();
    // The audit prints its findings to stdout, which is why the output is captured around it. The
    // capture is ended before the checks so that their messages are shown.
    family::auditTooltips (*editor, 0);
    const auto audit = testing::internal::GetCapturedStdout();
    EXPECT_EQ (audit.find ("NO HELP TEXT"), std::string::npos) << audit;
    // Proves the audit reached these controls; without it, an audit that printed nothing would
    // pass the check above.
    for (const char* control : { "Load room...", "help", "theme" })
        EXPECT_NE (audit.find (std::string ("[") + control + "]"), std::string::npos) << control;
}

TEST_F (Editor, LoadingARoomHandsItToTheProcessorAndSetsDecayToItsLength)
{
    // Points at the live atomic value, so each load() below sees the latest change without asking
    // for it again.
    auto* decay = processor.parameters.getRawParameterValue ("decay");

    editor->loadRoom (juce::File()); // a cancelled dialog
    EXPECT_EQ (processor.loadedRoom(), nullptr);

    editor->loadRoom (writeRoom ("tiny.wav", 48000.0, 63)); // too short to be a room
    EXPECT_EQ (processor.loadedRoom(), nullptr);
    // A refused file must leave Decay alone too: 1.6 s is its default.
    EXPECT_FLOAT_EQ (decay->load(), 1.6f);

    editor->loadRoom (writeRoom ("Stone Hall.wav", 44100.0, 88200));
    ASSERT_NE (processor.loadedRoom(), nullptr);
    EXPECT_EQ (processor.loadedRoom()->name, "Stone Hall");
    // 88200 is the file's own sample count: the length is kept at the file's 44.1 kHz.
    EXPECT_EQ (processor.loadedRoom()->length(), 88200u);
    EXPECT_NEAR (decay->load(), 2.0 * 1.0222, 0.01); // 2 s at size 50

    // A stereo room keeps both its channels, and the view says so.
    editor->loadRoom (writeRoom ("Wide Hall.wav", 48000.0, 48000, 2));
    ASSERT_NE (processor.loadedRoom(), nullptr);
    EXPECT_EQ (processor.loadedRoom()->numChannels(), 2);
    editor->timerCallback();
    // Like the mode, the view's channel count is brought up to date by the tick, not by loadRoom
    // itself.
    EXPECT_EQ (childrenOf<RoomAudioProcessorEditor::RoomView> (*editor).at (0)->roomChannels, 2u);
}

TEST_F (Editor, TheViewShowsWhatTheTouchedControlChanges)
{
    auto& view = *childrenOf<RoomAudioProcessorEditor::RoomView> (*editor).at (0);
    auto& space = *childrenOf<SegmentedControl> (*editor).at (0);
    // Plays the part of the mouse or the keyboard focus: showInView asks the predicate about
    // components, and it says yes to one of them only. A nullptr matches none, which stands for
    // nothing being touched. The result is a copy, so a later call does not change it.
    const auto touching = [&] (const juce::Component* touched)
    {
        editor->showInView ([touched] (const juce::Component& c) { return &c == touched; });
        return std::pair { view.highlight, view.readout };
    };

    using H = RoomAudioProcessorEditor::RoomView::Highlight;
    using Shown = std::pair<H, juce::String>;
    EXPECT_EQ (touching (knobs[0]), Shown (H::sizeOrSpace, "SIZE  50 %"));
    EXPECT_EQ (touching (knobs[1]), Shown (H::decay, "DECAY  1.6 s"));
    EXPECT_EQ (touching (knobs[2]), Shown (H::predelay, "PRE-DELAY  8.0 ms"));
    EXPECT_EQ (touching (knobs[3]), Shown (H::early, "EARLY  70 %"));
    EXPECT_EQ (touching (knobs[4]), Shown (H::none, "")) << "Bass shows nothing";
    EXPECT_EQ (touching (knobs[5]), Shown (H::none, "")) << "Highs show nothing";
    EXPECT_EQ (touching (knobs[6]), Shown (H::mod, "MOD  30 %"));
    EXPECT_EQ (touching (&space), Shown (H::sizeOrSpace, "SPACE  Room"));
    EXPECT_EQ (touching (nullptr), Shown (H::none, ""));

    EXPECT_EQ (touching (knobs[7]), Shown (H::mix, "MIX  25 %"));
    EXPECT_FLOAT_EQ (view.mixProportion, 0.25f);
    touching (nullptr);
    // The proportion must go back to 1 once Mix is let go, or the picture would stay in its 25 %
    // state.
    EXPECT_EQ (view.mixProportion, 1.0f);
}

// While Pre-delay Sync picks a note value the knob has no say: it is greyed, reads the note value
// (in its box and in the picture) and its help says why; back at Off it is the knob again.
TEST_F (Editor, APreDelaySyncedToANoteShowsTheNoteOnADisabledKnob)
{
    auto& predelay = *knobs[2];
    auto& view = *childrenOf<RoomAudioProcessorEditor::RoomView> (*editor).at (0);
    // Reads the label inside the slider, which is the text on screen. getTextFromValue computes
    // its text anew and would not show that the box had been left with an old one.
    const auto boxText = [&] { return childrenOf<juce::Label> (predelay).at (0)->getText(); };
    const auto touchedReadout = [&]
    {
        editor->showInView ([&] (const juce::Component& c) { return &c == &predelay; });
        return view.readout;
    };
    const auto helpWhenFree = predelay.getTooltip();

    // The choice is found by name and its position is used as the parameter's value, so adding or
    // reordering note values does not break the test.
    const auto dottedEighth = std::ranges::find (room::syncChoiceNames, std::string_view ("1/8 dotted"));
    test::setPlain (processor.parameters, "predelaySync", (float) (dottedEighth - room::syncChoiceNames.begin()));
    editor->timerCallback();
    EXPECT_FALSE (predelay.isEnabled());
    EXPECT_EQ (boxText(), "1/8 dotted");
    EXPECT_EQ (predelay.getTextFromValue (predelay.getValue()), "1/8 dotted") << "what a screen reader hears";
    EXPECT_EQ (touchedReadout(), "PRE-DELAY  1/8 dotted");
    EXPECT_TRUE (predelay.getTooltip().contains ("now set by Pre-delay Sync")) << predelay.getTooltip();
    EXPECT_EQ (childrenOf<ChoiceMenu> (*editor).at (0)->selectedText(), "1/8 dotted");

    test::setPlain (processor.parameters, "predelaySync", 0.0f);
    editor->timerCallback();
    EXPECT_TRUE (predelay.isEnabled());
    // The knob's own value survived the sync: the box is back at the 8.0 ms default.
    EXPECT_EQ (boxText(), "8.0 ms");
    EXPECT_EQ (touchedReadout(), "PRE-DELAY  8.0 ms");
    EXPECT_EQ (predelay.getTooltip(), helpWhenFree);
}

TEST_F (Editor, FreezeIsDisabledInRoomFileModeAndSaysWhy)
{
    // The first ToggleButton among the editor's children is Freeze.
    auto& freeze = *childrenOf<juce::ToggleButton> (*editor).at (0);
    const auto help = freeze.getTooltip();
    EXPECT_TRUE (help.contains ("A project reopened with Freeze on holds silence until Freeze is switched off"));

    setSpace (room::roomFileSpace);
    editor->timerCallback();
    EXPECT_FALSE (freeze.isEnabled());
    EXPECT_TRUE (freeze.getTooltip().contains ("a recorded room has no tail of its own to hold"))
        << freeze.getTooltip();

    // Leaving room file mode must both enable the button and restore the first help text, without
    // the added reason.
    setSpace (2);
    editor->timerCallback();
    EXPECT_TRUE (freeze.isEnabled());
    EXPECT_EQ (freeze.getTooltip(), help);
}

TEST_F (Editor, FreezeSwitchesItsParameter)
{
    auto& freeze = *childrenOf<juce::ToggleButton> (*editor).at (0);
    test::click (freeze);
    // Read straight after the click with no timer tick between, so the button itself has to write
    // the parameter.
    EXPECT_EQ (test::plainValue (processor.parameters, "freeze"), 1.0f);
}

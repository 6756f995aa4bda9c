#pragma once

#include "editor/ChoiceMenu.h"
#include "family/Accessible.h"
#include "family/Help.h"
#include "family/Palette.h"
#include "family/Segmented.h"
#include "presets/PresetBar.h"
#include "room/tables/Parameters.h"

#include <array>

class RoomAudioProcessor;

/** How the editor writes a time: "1.6 s" from one second up, "950 ms" below. */
juce::String secondsText (double seconds);

/** The knobs' value texts. */
namespace valueText
{
juce::String percent (double value); // "50 %"
juce::String milliseconds (double value); // "8.0 ms" below 10, then "35 ms", "35.5 ms"
juce::String signedPercent (double value); // "+20 %", "-20 %", and "0" without unit
} // namespace valueText

/** The reverb's own panel: the Space choice, eight knobs, a line below them of Width, Duck,
    Pre-delay Sync, Freeze and Clear, the picture of the space, the send EQ, the presets and, in
    room-file mode, the room loader. The family frame around it (meters, I/O strip,
    scaling) comes from the kit. */
class RoomAudioProcessorEditor final : public juce::Component, public juce::Timer
{
public:
    explicit RoomAudioProcessorEditor (RoomAudioProcessor& owner);
    ~RoomAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Every 50 ms: theme, the picture's inputs, what the touched knob does, room-file mode, whether
        Pre-delay follows the tempo, presets. */
    void timerCallback() override;

    static constexpr int width = 800, height = 540;
    static constexpr int numKnobs = 10; // eight large ones, then Width and Duck in the line below

    /** Where a knob sits: in the upper line of eight large knobs or in the compact line below. */
    enum class Line
    {
        upper,
        lower
    };

    /** A knob's row of the knob table: its parameter, line, caption, texts, help and what the view
        shows of it. The table has a row for each of the numKnobs knobs. */
    struct KnobRow;

    /** What a single clap would sound like in the chosen space or loaded room. Passive: the
        editor's timer writes its inputs and repaints it. */
    class RoomView final : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        /** What the picture brings out: the part of it the touched control changes. */
        enum class Highlight
        {
            none,
            sizeOrSpace,
            decay,
            predelay,
            early,
            bass,
            highs,
            mod,
            mix
        };

        void paint (juce::Graphics&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        int space = (int) room::defaultOf (ids::space);
        Highlight highlight = Highlight::none;
        juce::String readout;
        float mixProportion = 1.0f;
        float size = room::defaultOf (ids::size), decay = room::defaultOf (ids::decay),
              bass = room::defaultOf (ids::bass), highs = room::defaultOf (ids::highs),
              predelay = room::defaultOf (ids::predelay), early = room::defaultOf (ids::early);
        FamilyLookAndFeel* lookAndFeel = nullptr;
        std::vector<float> envelope;
        juce::String roomName;
        double roomSeconds = 0.0;
        size_t roomChannels = 0; // its responses: mono, stereo or true stereo
    };

    /** The five-way send EQ, each filter cell drawn as its frequency response. */
    class SendEqSwitch final : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit SendEqSwitch (juce::AudioProcessorValueTreeState& state);

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        /** In keyboard mode: arrows one cell, Home and End the ends, each one host gesture. */
        bool keyPressed (const juce::KeyPress&) override;

        int selectedIndex() const noexcept { return selected; }
        int hoveredIndex() const noexcept { return hovered; }

    private:
        int cellAt (int x) const noexcept;
        /** A choice the user makes, with the mouse or a screen reader: one host gesture, said aloud. */
        void pick (int index);

        int selected = 0;
        juce::ParameterAttachment attachment;
        int hovered = -1;
        family::ChoiceOptions readerOptions;
    };

    /** Tells the view what the control in use changes, with its value: the first touched of Size,
        Decay, Pre-delay, Early, Mod, Mix and Space (Bass and Highs show nothing). */
    void showInView (const std::function<bool (const juce::Component&)>& isTouched);

    /** Opens the room chooser (what "Load room..." does). */
    void chooseRoom();

    /** Loads a chosen room file into the processor and sets Decay to its length; a file that
        cannot be read changes nothing. */
    void loadRoom (const juce::File& file);

private:
    /** The attached knobs styled from their rows, explained and shown. */
    void addKnobs();
    /** Pre-delay Sync, Freeze and Clear, explained and shown. */
    void addLowerControls();
    void layOutLowerLine();
    /** What room-file mode and a synced pre-delay switch off, and the help that says why. */
    void showModes();
    bool touched (const juce::Component& control) const;

    RoomAudioProcessor& processor;
    FamilyLookAndFeel lookAndFeel;
    family::HelpTooltipWindow tooltips;
    SegmentedControl space;

    /** One knob as it lives: its row, the slider, the slider's attachment and its cell. */
    struct Knob
    {
        const KnobRow* row = nullptr;
        juce::Slider slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        juce::Rectangle<int> cell;
    };
    std::array<Knob, numKnobs> knobs;

    ChoiceMenu predelaySync;
    juce::ToggleButton freeze;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> freezeAttachment;
    RoomView view;
    SendEqSwitch sendEq;
    SegmentedControl sendEqPost;
    PresetBar presets;
    juce::Rectangle<int> sendArea;
    juce::TextButton loadButton;
    juce::TextButton clear;
    std::shared_ptr<juce::FileChooser> chooser;
    bool roomFileShown = false;
    int syncShown = 0; // the Pre-delay Sync choice the knobs show: 0 is "Off"
    ThemeButton themeButton;
    HelpButton helpButton;
    juce::Rectangle<int> viewArea, knobArea, lowerArea, syncCell;
    family::HoldTracker hold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomAudioProcessorEditor)
};

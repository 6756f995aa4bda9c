// zeveru-gallery OUTDIR: every control of the interface kit in its states, in the light and the
// dark theme, drawn headless into OUTDIR/kit-light.png and OUTDIR/kit-dark.png, and the plug-in's
// window in both themes at 1x and 2x (editor-*.png). How we review the look without a host.

#include "PluginProcessor.h"
#include "family/FocusRing.h"
#include "family/Help.h"
#include "family/Palette.h"
#include "family/ScalingEditor.h"
#include "family/Segmented.h"
#include "family/Settings.h"
#include "presets/FactoryPresets.h"
#include "room/tables/Spec.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Drives the interface kit's controls and the whole plug-in window without a display and saves
// what they look like as PNG files. For each theme, main calls renderSheet, which passes one Sheet
// through the row functions, and then renderEditor at two scales. Row functions build throwaway
// controls, force them into a state and hand them to Sheet::place, which snapshots them straight
// away. Sheet keeps a cursor, so startRow has to come before the first place of a row. The help
// flag is shared by the whole run: helpAndTheme flips it and main puts it back.
constexpr int sheetWidth = 820, rowHeight = 96, captionWidth = 130, gap = 14;

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream opens an existing file at its end, so without the delete a second run would
    // append a new PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** One row of the sheet: a caption, then components side by side, each drawn by its snapshot. */
class Sheet
{
public:
    // The background is painted here from the palette as it stands, so the look's theme has to be
    // set before the sheet is made. The height leaves one gap beyond the rows: 9 rows give 9 * 96
    // + 14 = 878 pixels.
    Sheet (FamilyLookAndFeel& lookToUse, int rows)
        : look (lookToUse)
        , image (juce::Image::ARGB, sheetWidth, rows * rowHeight + gap, true)
        , g (image)
    {
        const auto& p = look.palette;
        // Both ends of the gradient have x = 0, so the colour changes only from top to bottom.
        g.setGradientFill ({ p.backgroundTop, 0.0f, 0.0f, p.backgroundBottom, 0.0f, (float) image.getHeight(), false });
        g.fillAll();
    }

    void startRow (const juce::String& caption)
    {
        x = captionWidth;
        // The row counter moves on after use: the first row starts at y = 14, the second at 110.
        y = gap + row++ * rowHeight;
        family::drawCaption (g, look, caption, { 8, y + rowHeight / 2 - 14, captionWidth - 16, 14 });
    }

    /** Draws c at its size in the next place of the row, under whatever look it was given. */
    void place (juce::Component& c, const juce::String& note)
    {
        // A component with no look of its own and no parent resolves to the default look, and only
        // then does it get the sheet's. One the caller has already given a look, such as a strip
        // slider, keeps it.
        if (&c.getLookAndFeel() == &getDefaultLook())
            c.setLookAndFeel (&look);
        // The bottom 18 pixels of a row belong to the note and the component is centred in the 78
        // above: a 28-pixel button sits 25 pixels below the row's top.
        const auto top = y + (rowHeight - 18 - c.getHeight()) / 2;
        g.drawImageAt (c.createComponentSnapshot (c.getLocalBounds()), x, top);
        g.setColour (look.palette.textMuted);
        g.setFont (familyFont (10.0f, false));
        family::compat::drawText (
            g, note, x, y + rowHeight - 18, std::max (c.getWidth(), 60), 14, juce::Justification::centredLeft, true);
        // Notes get at least 60 pixels, so narrow controls still advance far enough: a 28-pixel
        // button moves x by 60 + 14 = 74.
        x += std::max (c.getWidth(), 60) + gap;
        // Clears a look set by the caller too, so a component placed a second time would be drawn
        // in the sheet's.
        c.setLookAndFeel (nullptr);
    }

    bool save (const juce::File& file) { return writePng (image, file); }

private:
    static juce::LookAndFeel& getDefaultLook() { return juce::LookAndFeel::getDefaultLookAndFeel(); }

    FamilyLookAndFeel& look;
    juce::Image image;
    // Declared after image because it draws into it: members are constructed in declaration order.
    juce::Graphics g;
    int row = 0, x = 0, y = 0;
};

void textButtons (Sheet& sheet, bool quiet)
{
    sheet.startRow (quiet ? "Quiet buttons" : "Buttons");
    const std::pair<const char*, juce::Button::ButtonState> states[] { { "idle", juce::Button::buttonNormal },
        { "hovered", juce::Button::buttonOver }, { "down", juce::Button::buttonDown } };
    for (auto [name, state] : states)
    {
        juce::TextButton button ("Load room...");
        button.getProperties().set ("quiet", quiet);
        button.setSize (120, 28);
        button.setState (state);
        sheet.place (button, name);
    }
    // Disabled is not one of the ButtonState values, so it gets a button of its own outside the
    // loop.
    juce::TextButton disabled ("Load room...");
    disabled.getProperties().set ("quiet", quiet);
    disabled.setSize (120, 28);
    disabled.setEnabled (false);
    sheet.place (disabled, "disabled");
}

void toggles (Sheet& sheet)
{
    sheet.startRow ("Toggles");
    for (bool on : { true, false })
        for (bool hovered : { false, true })
        {
            juce::ToggleButton toggle ("Post");
            toggle.setSize (90, 26);
            toggle.setToggleState (on, juce::dontSendNotification);
            toggle.setState (hovered ? juce::Button::buttonOver : juce::Button::buttonNormal);
            sheet.place (toggle, juce::String (on ? "on" : "off") + (hovered ? ", hovered" : ""));
        }
}

void knobs (Sheet& sheet)
{
    sheet.startRow ("Knobs");
    struct Knob
    {
        const char* note;
        double minimum, maximum, value;
        bool leaf;
    };
    for (const auto& k : { Knob { "0..100 at 30", 0.0, 100.0, 30.0, false },
             Knob { "bipolar at 0", -100.0, 100.0, 0.0, false }, Knob { "bipolar at +60", -100.0, 100.0, 60.0, false },
             Knob { "bipolar at -40", -100.0, 100.0, -40.0, false }, Knob { "leaf at 70", 0.0, 100.0, 70.0, true } })
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        // The range goes first because setValue clamps to the current one: against a slider's
        // default 0 to 10, a value of 30 would end up as 10.
        knob.setRange (k.minimum, k.maximum, 1.0);
        knob.setValue (k.value, juce::dontSendNotification);
        knob.getProperties().set ("leaf", k.leaf);
        knob.setSize (84, 76);
        sheet.place (knob, k.note);
    }
}

void linearSliders (Sheet& sheet, FamilyLookAndFeel* strip)
{
    sheet.startRow (strip != nullptr ? "Strip sliders" : "Sliders");
    struct Linear
    {
        const char* note;
        double minimum, maximum, value;
    };
    for (const auto& l : { Linear { "0..1 at 0.6", 0.0, 1.0, 0.6 }, Linear { "-24..24 at -9", -24.0, 24.0, -9.0 },
             Linear { "-36..12 at +6", -36.0, 12.0, 6.0 } })
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setRange (l.minimum, l.maximum);
        slider.setValue (l.value, juce::dontSendNotification);
        // Set before place, which leaves a look other than the default alone.
        if (strip != nullptr)
            slider.setLookAndFeel (strip);
        slider.setSize (190, 36);
        sheet.place (slider, l.note);
    }
}

void segmented (Sheet& sheet)
{
    sheet.startRow ("Segmented");
    SegmentedSwitch spaces ({ room::spaceNames.data(), (int) room::spaceNames.size() });
    spaces.setSize (330, 28);
    spaces.userPicked (room::choiceNamed ("Hall"));
    // No real pointer hovers here, so the switch is handed a move event directly, at mid-height
    // and 30 pixels from its right edge, which is over the last item.
    spaces.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 300.0f, 14.0f }, {}, 1.0f,
        0.0f, 0.0f, 0.0f, 0.0f, &spaces, &spaces, {}, {}, {}, 0, false));
    sheet.place (spaces, "track: Hall, Room file hovered");

    SegmentedSwitch position ({ "Pre", "Post" });
    position.pills = true;
    position.setSize (130, 24);
    position.userPicked (1);
    sheet.place (position, "pills: Post");

    SegmentedSwitch empty ({});
    empty.setSize (90, 24);
    sheet.place (empty, "no items");
}

/** Draws control with the ring the frame puts around the control that has keyboard focus. */
void placeRinged (Sheet& sheet, juce::Component& control, bool dark, const juce::String& note)
{
    constexpr int margin = 6;
    juce::Component holder;
    holder.setSize (control.getWidth() + 2 * margin, control.getHeight() + 2 * margin);
    holder.addAndMakeVisible (control);
    control.setTopLeftPosition (margin, margin);
    family::FocusRing ring;
    ring.isDark = [dark] { return dark; };
    // Added after the control, so it is painted on top of it.
    holder.addAndMakeVisible (ring);
    ring.setBounds (holder.getLocalBounds());
    ring.show (&control);
    sheet.place (holder, note);
}

void keyboardFocus (Sheet& sheet, bool dark)
{
    sheet.startRow ("Keyboard focus");
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setRange (0.0, 100.0, 1.0);
    knob.setValue (30.0, juce::dontSendNotification);
    // Shorter than in the knobs row: with the ring's margins it is 64 + 12 = 76 pixels high,
    // within the 78 a row has above its note.
    knob.setSize (84, 64);
    placeRinged (sheet, knob, dark, "knob");

    SegmentedSwitch spaces ({ room::spaceNames.data(), (int) room::spaceNames.size() });
    spaces.setSize (330, 28);
    spaces.userPicked (room::choiceNamed ("Hall"));
    placeRinged (sheet, spaces, dark, "track");

    SegmentedSwitch position ({ "Pre", "Post" });
    position.pills = true;
    position.setSize (130, 24);
    placeRinged (sheet, position, dark, "pills");
}

void helpAndTheme (Sheet& sheet)
{
    sheet.startRow ("Help and theme");
    for (bool on : { false, true })
    {
        // Help can only be flipped, not set, hence the test first. The loop ends with help on.
        if (family::helpOn() != on)
            family::toggleHelp();
        for (bool hovered : { false, true })
        {
            HelpButton help;
            help.setSize (28, 28);
            help.setState (hovered ? juce::Button::buttonOver : juce::Button::buttonNormal);
            sheet.place (help, juce::String (on ? "help on" : "help off") + (hovered ? ", hovered" : ""));
        }
    }
    for (bool hovered : { false, true })
    {
        ThemeButton theme;
        theme.setSize (28, 28);
        theme.setState (hovered ? juce::Button::buttonOver : juce::Button::buttonNormal);
        sheet.place (theme, hovered ? "theme, hovered" : "theme");
    }
}

/** What the presets show in a picture: the 1x window has none loaded; the 2x one plays slot B,
    holding a factory preset with one knob moved since, under mix lock. */
void usePresets (RoomAudioProcessor& processor)
{
    // The name has to be present in factoryPresets, since the result of the search is dereferenced
    // directly.
    const auto& plate = *std::ranges::find_if (
        room::factoryPresets, [] (const auto& p) { return std::string_view (p.name) == "Vocal Plate"; });
    processor.presets.apply (room::presetOf (plate));
    // The copy is made before the switch, so both slots start from the preset; the decay is moved
    // after it, in the slot then playing.
    processor.presets.copySlot (true);
    processor.presets.switchSlot();
    auto* decay = processor.parameters.getParameter (ids::decay);
    decay->setValueNotifyingHost (decay->convertTo0to1 (2.4f));
    processor.presets.setMixLocked (true);
}

/** The line under the knobs away from its defaults, Pre-delay following a dotted eighth (its knob
    greyed) and Freeze on: how the 2x window shows it. */
void useLowerLine (RoomAudioProcessor& processor)
{
    for (const auto& [id, value] : { std::pair { ids::width, 150.0f }, std::pair { ids::duck, 40.0f },
             std::pair { ids::predelaySync, 11.0f }, std::pair { ids::freeze, 1.0f } })
    {
        // Hosts set parameters as 0 to 1, so each plain value is converted by its own parameter's
        // range first.
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// The plug-in's whole window at a scale of its base size, with some sound through it so the meters move.
bool renderEditor (bool dark, int scale, const juce::File& file)
{
    // The dark window's meters show true peaks, so both mode words are drawn.
    family::setTruePeakPreferred (dark);
    RoomAudioProcessor processor;
    processor.parameters.state.setProperty ("darkMode", dark, nullptr);
    // The theme is written straight into the state tree, then themeState is told to take it up,
    // all before the editor is created.
    processor.themeState.followTree();
    auto* space = processor.parameters.getParameter (ids::space);
    space->setValueNotifyingHost (space->convertTo0to1 ((float) room::choiceNamed ("Hall")));
    if (scale > 1)
    {
        usePresets (processor);
        // Comes after usePresets so that applying the preset cannot overwrite these values.
        useLowerLine (processor);
    }

    constexpr int blockSize = 512;
    processor.prepareToPlay (48000.0, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& frame = dynamic_cast<family::ScalingEditor&> (*editor);
    editor->setSize (frame.getBaseWidth() * scale, frame.getBaseHeight() * scale);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (5);
    // A std::function so that it can call itself. No message loop runs while rendering, so timers
    // would not fire; this walks the component tree and calls the callback of each component that
    // is itself a Timer.
    std::function<void (juce::Component&)> tick = [&] (juce::Component& c)
    {
        if (auto* timer = dynamic_cast<juce::Timer*> (&c))
            timer->timerCallback();
        for (auto* child : c.getChildren())
            tick (*child);
    };
    // Twenty blocks of noise, then twenty of silence, about 0.21 s each at 48 kHz. Ticking every
    // third block is one tick per 32 ms of audio, and the last falls on block 39, after the final
    // audio.
    for (int i = 0; i < 40; ++i)
    {
        const float level = i < 20 ? 0.5f : 0.0f;
        // Refilled every time, because processBlock writes its output over its input.
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
                block.setSample (ch, n, level * (random.nextFloat() * 2.0f - 1.0f));
        processor.processBlock (block, midi);
        if (i % 3 == 0)
            tick (*editor);
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // The editor refers to the processor, so it is taken down while the processor still exists,
    // and only after the snapshot.
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    return writePng (image, file);
}

bool renderSheet (bool dark, const juce::File& file)
{
    FamilyLookAndFeel look;
    family::StripLook strip;
    look.setDark (dark);
    strip.setDark (dark);

    // The row count must match the startRow calls below, as the image does not grow.
    Sheet sheet (look, 9);
    textButtons (sheet, false);
    textButtons (sheet, true);
    toggles (sheet);
    knobs (sheet);
    linearSliders (sheet, nullptr);
    linearSliders (sheet, &strip);
    segmented (sheet);
    keyboardFocus (sheet, dark);
    helpAndTheme (sheet);
    return sheet.save (file);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: zeveru-gallery OUTDIR\n");
        return 2;
    }

#if ! JUCE_MAC
    // The help button is drawn on and off: switch help in a settings file of our own, never the user's.
    const auto settings = juce::File::createTempFile ("gallery-settings");
    // createTempFile only picks an unused name; the folder has to be made.
    settings.createDirectory();
    // Has to precede the first use of the settings, which is helpOn below.
    setenv ("XDG_CONFIG_HOME", settings.getFullPathName().toRawUTF8(), 1);
#endif

    juce::ScopedJuceInitialiser_GUI juce;
    const auto helpWasOn = family::helpOn();
    // An absolute OUTDIR works too: getChildFile returns an absolute path as it is.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    bool ok = true;
    for (bool dark : { false, true })
    {
        const auto file = folder.getChildFile (dark ? "kit-dark.png" : "kit-light.png");
        // The render stands left of && so that it still runs after an earlier failure; ok then
        // stays false and the exit code is 1.
        ok = renderSheet (dark, file) && ok;
        std::printf ("%s %s\n", ok ? "wrote" : "could not write", file.getFullPathName().toRawUTF8());
        for (int scale : { 1, 2 })
        {
            const auto window = folder.getChildFile (
                juce::String (dark ? "editor-dark" : "editor-light") + (scale > 1 ? "-2x.png" : ".png"));
            ok = renderEditor (dark, scale, window) && ok;
            std::printf ("%s %s\n", ok ? "wrote" : "could not write", window.getFullPathName().toRawUTF8());
        }
    }

    // On macOS the settings are not redirected, so there this is what leaves help as it was found.
    if (family::helpOn() != helpWasOn)
        family::toggleHelp();
#if ! JUCE_MAC
    // Last, since the toggle above may still use the settings folder.
    settings.deleteRecursively();
#endif
    return ok ? 0 : 1;
}

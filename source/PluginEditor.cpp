/*
 * Builds the reverb's editor window from a static table of knobs and keeps it in step with the
 * processor by polling. The constructor ties each table row to a slider and its parameter, adds
 * the other controls, then sets the size, which runs the layout. The layout stores cell rectangles
 * that painting reuses for the captions. After that a 50 ms timer carries theme, space, knob
 * values, mouse focus and the loaded room into the picture, and switches help texts and enabled
 * states when the space or the sync choice changes. A chosen room file goes from the dialog
 * through the reader to the processor.
 */
#include "PluginEditor.h"

#include "family/Accessible.h"

#include "PluginProcessor.h"
#include "room/files/RoomFile.h"
#include "room/tables/Parameters.h"
#include "room/tables/SendEqChoices.h"
#include "room/tables/Spec.h"

// Takes seconds and picks the unit by size: 2.34 gives "2.3 s", 0.95 gives "950 ms".
// secondsFromText has to understand both forms, since the decay box shows this text and reads it
// back.
juce::String secondsText (double seconds)
{
    if (seconds >= 1.0)
        return juce::String (seconds, 1) + " s";
    return juce::String (juce::roundToInt (seconds * 1000.0)) + " ms";
}

namespace valueText
{
juce::String percent (double value)
{
    return juce::String (juce::roundToInt (value)) + " %";
}

juce::String milliseconds (double value)
{
    // 9.5 shows as "9.5 ms"; from 10 upwards no decimal places are asked for.
    return (value < 10.0 ? juce::String (value, 1) : juce::String (value, 0)) + " ms";
}

// Values within half a percent of zero, both ends included, show as a bare "0", so a rounded "+0
// %" can't appear. 0.6 gives "+1 %"; negative numbers bring their own minus sign.
juce::String signedPercent (double value)
{
    if (value > 0.5)
        return "+" + juce::String (juce::roundToInt (value)) + " %";
    if (value < -0.5)
        return juce::String (juce::roundToInt (value)) + " %";
    return "0";
}
} // namespace valueText

namespace
{
using Highlight = RoomAudioProcessorEditor::RoomView::Highlight;
using RoomView = RoomAudioProcessorEditor::RoomView;

// The decay box shows "950 ms" below a second: typing or confirming that text must not read as 950 s.
double secondsFromText (const juce::String& text)
{
    // getDoubleValue reads the leading number and ignores what follows, so the unit has to be
    // looked for separately: "950 ms" gives 950, then 0.95. "2.5 s" and a plain "2.5" both give
    // 2.5 seconds.
    const auto value = text.getDoubleValue();
    return text.trim().endsWithIgnoreCase ("ms") ? value / 1000.0 : value;
}
} // namespace

// One row of the knob table: everything about a knob that stays fixed while the editor runs. Rows
// pair with the editor's knobs by index, and resized() takes the first knobs as the upper line, so
// all upper rows must come before the lower ones.
struct RoomAudioProcessorEditor::KnobRow
{
    // A reference, not a copy: what it refers to has to live as long as the static table.
    const room::Parameter& parameter;
    Line line;
    const char* caption;
    juce::String (*text) (double);
    double (*fromText) (const juce::String&); // null: the slider's own reading
    Highlight highlight; // what the view brings out while the knob is touched
    float RoomView::*shown; // the view's input the knob's value feeds, or null
    const char* help;
    const char* roomFileHelp; // null: the same text in room-file mode
    const char* syncedHelp = nullptr; // while Pre-delay Sync sets the time; null: the knob never follows it
};

namespace
{
using Line = RoomAudioProcessorEditor::Line;

// In the panel's order: the upper line left to right, then the lower.
const std::array<RoomAudioProcessorEditor::KnobRow, RoomAudioProcessorEditor::numKnobs> knobTable { {
    { room::parameter (ids::size), Line::upper, "Size", valueText::percent, nullptr, Highlight::sizeOrSpace,
        &RoomView::size,
        "The size of the space. Everything scales with it: how far away the walls are (so how soon the first "
        "reflections come) and how long the echoes in the tail are spaced.",
        "Stretches the loaded room in time. Up: the room is bigger, so it lasts longer and everything in it comes "
        "later. Down: smaller and quicker. The middle is the room as it was recorded." },
    { room::parameter (ids::decay), Line::upper, "Decay", secondsText, secondsFromText, Highlight::decay,
        &RoomView::decay,
        "How long the reverb lasts: the time it takes to fade by 60 dB, in the middle of the sound. Short keeps it "
        "tight and clear; long is a wash.",
        "How much of the loaded room is played. A room longer than this is cut here, with its end faded out; a shorter "
        "one is played whole. It starts at the length of the room you load." },
    { room::parameter (ids::predelay), Line::upper, "Pre-delay", valueText::milliseconds, nullptr, Highlight::predelay,
        &RoomView::predelay,
        "The wait before the reverb starts. A little keeps the sound clear and in front of its own reverb; more is a "
        "distinct echo before the room.",
        nullptr,
        "The wait before the reverb starts, now set by Pre-delay Sync: the note value shown here, at the host's "
        "tempo (at most 1 s; where the host gives no tempo, the time this knob was set to). Set Pre-delay Sync to Off "
        "to set the time with this knob again." },
    { room::parameter (ids::early), Line::upper, "Early", valueText::percent, nullptr, Highlight::early,
        &RoomView::early,
        "How loud the first reflections are, the bounces off the walls that tell the ear what kind of room this is. "
        "Up: the sound sits in the room, close and defined. Down: it is mostly tail, and further away.",
        "How loud the first part of the loaded room (its first 80 ms, the first reflections) is against the rest. Up: "
        "close and defined. Down: mostly tail, and further away. 70 % leaves the room as it was." },
    { room::parameter (ids::bass), Line::upper, "Bass", valueText::signedPercent, nullptr, Highlight::none,
        &RoomView::bass,
        "How long the low end of the tail lasts compared with the middle. Up: the lows bloom and last longer, big and "
        "warm. Down: they die sooner, so the reverb stays clean and tight under the sound.",
        nullptr },
    { room::parameter (ids::highs), Line::upper, "Highs", valueText::percent, nullptr, Highlight::none,
        &RoomView::highs,
        "How soon the highs are lost in the tail. Down: soft walls, the highs die away quickly and the tail is dark. "
        "Up: hard walls, the highs last and the tail is bright and airy.",
        nullptr },
    { room::parameter (ids::mod), Line::upper, "Mod", valueText::percent, nullptr, Highlight::mod, nullptr,
        "How much the tail drifts. A little makes it lush and alive and keeps it from ringing at one pitch; a lot is a "
        "chorus-like shimmer.",
        "How much the loaded room drifts: its sound is moved slowly forward and back by a few milliseconds, the two "
        "sides out of step. A little makes it alive; a lot is a chorus-like shimmer. 0 plays the room exactly as it "
        "is." },
    { room::parameter (ids::mix), Line::upper, "Mix", valueText::percent, nullptr, Highlight::mix, nullptr,
        "How much reverb is mixed in with the original sound.", nullptr },
    { room::parameter (ids::width), Line::lower, "Width", valueText::percent, nullptr, Highlight::none, nullptr,
        "How wide the reverb is. 100 % is as wide as the space makes it; down to 0 it narrows to the middle (mono); up "
        "to 200 % it spreads wider than the speakers. The dry sound is not touched.",
        nullptr },
    { room::parameter (ids::duck), Line::lower, "Duck", valueText::percent, nullptr, Highlight::none, nullptr,
        "Makes room for the sound: the reverb is turned down while the input is loud and comes back in the gaps. It "
        "follows the input's level with an attack of 10 ms and a release of 250 ms. At 100 %, a full-scale input takes "
        "the reverb down by 24 dB, and an input at -20 dBFS by 8 dB. 0 leaves the reverb alone.",
        nullptr },
} };

// The lower line's other controls: caption (the button's text for the two buttons) and help.
struct ControlText
{
    const char* caption;
    const char* help;
};

const ControlText syncText { "Pre-delay sync",
    "Sets the pre-delay to a note value at the host's tempo: 1/4 is one beat, a dotted note one and a half times as "
    "long, a triplet two thirds; at most 1 s. Where the host gives no tempo, the Pre-delay knob's time is used. Off: "
    "the Pre-delay knob sets the time." };
const ControlText freezeText { "Freeze",
    "Holds the reverb as it is, without end: the input no longer feeds the tail, the first reflections fall silent "
    "and the dry sound passes. Switch it off to let the tail fade and the input in again. Presets never change it. A "
    "project reopened with Freeze on holds silence until Freeze is switched off." };
// Shares the caption with freezeText, which must therefore be defined above it. showModes() takes
// only the help from here.
const ControlText freezeInRoomFileText { freezeText.caption,
    "Freeze does nothing in Room file mode: a recorded room has no tail of its own to hold. Choose one of the other "
    "spaces to use it." };
const ControlText clearText { "Clear",
    "Silences the reverb at once: everything that rings dies away within 10 ms. The dry sound and the settings are "
    "not touched." };

// The lower line: its height, taken from the picture of the space, and its cells, left to right.
constexpr int lowerLineHeight = 44, lowerKnobCellWidth = 150, syncCellWidth = 212, freezeCellWidth = 110;

// Passes the number of choices along with the pointer, so the list needs no terminating null. The
// order is kept, so an index into the choices is also an index into these names.
juce::StringArray choiceNames (const room::Parameter& choice)
{
    return { choice.choices.data(), (int) choice.choices.size() };
}

// "150 Hz", "5.5 kHz".
juce::String frequencyText (double hz)
{
    if (hz < 1000.0)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    const double khz = hz / 1000.0;
    // Comparing with the rounded value asks for a decimal only where there is a fraction: 5500 Hz
    // becomes 5.5, which differs from 6, and gives "5.5 kHz".
    return juce::String (khz, khz == std::round (khz) ? 0 : 1) + " kHz";
}

// What each choice does, in the switch's words and at the filters' own frequencies.
juce::String sendEqHelp()
{
    using namespace room::sendEqShape;
    // Names come from the choice table and frequencies from the filter constants, so the help
    // follows a change to either. The descriptions themselves are fixed text tied to choices 0 to
    // 4: reordering the choices means reordering these too.
    const auto label = [] (int choice) { return juce::String (room::sendEqChoice (choice).label) + ": "; };
    return "An EQ on what goes INTO the reverb, as on an aux send; the dry sound is not touched. " + label (0)
        + "no EQ. " + label (1) + "high-pass at " + frequencyText (lowCutHz)
        + " (keeps the lows out of the reverb, so it stays clean). " + label (2) + "low-pass at "
        + frequencyText (highCutHz) + " (a darker, softer reverb). " + label (3) + "both. " + label (4)
        + "both, and a gentle scoop out of the middle around " + frequencyText (dipHz)
        + " (the reverb is clear of the voice or the snare's body).";
}

// Draws an oval with a stem and leaf at fixed editor coordinates, left of the product name that
// paint() starts at x = 58. The stem and leaf are placed relative to the oval's top and centre, so
// they move with it.
void drawMakersMark (juce::Graphics& g, const FamilyPalette& palette, bool dark)
{
    const juce::Rectangle<float> oval (30.0f, 23.93f, 15.71f, 20.07f);
    g.setColour (palette.accent);
    g.fillEllipse (oval);

    const auto stemGreen = juce::Colour (dark ? 0xFF7DB35Eu : 0xFF4A7A38u);
    const auto leafGreen = juce::Colour (dark ? 0xFF94CF72u : 0xFF6AAE4Fu);
    const float top = oval.getY(), cx = oval.getCentreX();

    g.setColour (stemGreen);
    // Starts 1 px inside the oval, so no gap shows between the two, and leans 0.8 px to the right
    // on its way up.
    g.drawLine (cx, top + 1.0f, cx + 0.8f, top - 3.2f, 1.4f);

    juce::Path leaf;
    // Two curves, out to the tip at (cx + 7.4, top - 4.6) and back to the start near the stem's
    // upper end. Their control points lie on opposite sides of the line between the ends, which
    // gives the leaf its width.
    leaf.startNewSubPath (cx + 0.8f, top - 2.4f);
    leaf.quadraticTo (cx + 3.6f, top - 6.6f, cx + 7.4f, top - 4.6f);
    leaf.quadraticTo (cx + 4.6f, top - 0.8f, cx + 0.8f, top - 2.4f);
    leaf.closeSubPath();
    g.setColour (leafGreen);
    g.fillPath (leaf);
}
} // namespace

RoomAudioProcessorEditor::RoomAudioProcessorEditor (RoomAudioProcessor& owner)
    : processor (owner)
    , tooltips (this)
    , space (owner.parameters, ids::space, choiceNames (room::parameter (ids::space)))
    , predelaySync (owner.parameters, ids::predelaySync, choiceNames (room::parameter (ids::predelaySync)))
    , freeze (freezeText.caption)
    , sendEq (owner.parameters)
    , sendEqPost (owner.parameters, ids::sendEqPost, choiceNames (room::parameter (ids::sendEqPost)))
    , presets (owner.presets)
    , loadButton ("Load room...")
    , clear (clearText.caption)
{
    // A light starting state; the processor's own theme is applied further down, once the children
    // exist and can be told about it.
    lookAndFeel.setDark (false);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // The row is set before anything else uses the knob: addKnobs(), the layout and paint()
        // all dereference it without a check.
        auto& knob = knobs[i];
        knob.row = &knobTable[i];
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.parameters, knob.row->parameter.id, knob.slider);
    }
    setLookAndFeel (&lookAndFeel);
    // Has to come after the attachments are made: a SliderAttachment installs its own range and
    // text functions on the slider, and would overwrite the ones set here.
    addKnobs();
    addLowerControls();

    space.setTitle ("Space");
    family::setHelp (space,
        "The kind of space. Room: the first reflections follow the walls of a room, so a drum kit sounds like it is in "
        "it. Chamber: bigger and smoother. Hall: large and slow to build. Plate: no room at all, just a dense bright "
        "shimmer. Room file: a real room from a sound file (an impulse response, such as a room saved from QX "
        "Lantern); Load room... chooses the file.");
    addAndMakeVisible (space);

    sendEq.setTitle ("Send EQ");
    family::setHelp (sendEq, sendEqHelp());
    addAndMakeVisible (sendEq);

    sendEqPost.pills = true;
    sendEqPost.repaint();
    sendEqPost.setTitle ("Send EQ position");
    family::setHelp (sendEqPost,
        "Where the Send EQ sits. Pre: it filters what goes INTO the reverb (a cleaner, tighter reverb, as on an aux "
        "send). Post: it filters the reverb that COMES OUT (shapes the reverb you hear, after the tail has been made). "
        "The dry sound is never touched.");
    addAndMakeVisible (sendEqPost);
    addAndMakeVisible (presets);

    // A plain pointer to the editor's own look-and-feel, so the view must not draw with it after
    // the editor is gone.
    view.lookAndFeel = &lookAndFeel;
    view.setTitle ("Picture of the space");
    family::setHelp (view,
        "What a single clap would sound like in this space. The tall bars at the left are the first reflections off "
        "the walls (each one a bounce, sooner in a small room); the tail after them falls away, and the line marks the "
        "time it takes to fall by 60 dB. The bars below show how long the lows, the middle and the highs last.");
    addAndMakeVisible (view);

    family::setHelp (loadButton,
        "Choose a room: an impulse response as a sound file (WAV, AIFF or FLAC). Mono plays on both sides, stereo "
        "plays left to left and right to right, four channels play as true stereo in the order left to left, left to "
        "right, right to left, right to right. Rooms saved from QX Lantern are in the QX Rooms folder in Music. The "
        "room is kept with the project.");
    loadButton.onClick = [this] { chooseRoom(); };
    // Added but left hidden; timerCallback() shows it when the room-file space is selected.
    addChildComponent (loadButton);

    clear.setTitle (clearText.caption);
    clear.getProperties().set ("quiet", true);
    family::setHelp (clear, clearText.help);
    clear.onClick = [this] { processor.clearTail(); };
    addAndMakeVisible (clear);

    // Changes only the shared state. The recolouring happens in timerCallback(), which notices the
    // difference at its next tick, so a theme changed elsewhere takes the same path.
    themeButton.onClick = [this] { processor.themeState.toggle(); };
    addAndMakeVisible (themeButton);
    addAndMakeVisible (helpButton);

    // Now that the children are added, a single look-and-feel change reaches them all.
    lookAndFeel.setDark (processor.themeState.isDark());
    sendLookAndFeelChange();
    family::noKeysOnButtons (*this);

    // Setting the size calls resized() straight away, so every control and every knob's row must
    // be in place by now.
    setSize (width, height);
    // The true asks for events from nested children as well, so a press on a slider's text box is
    // noticed too. touched() relies on this.
    addMouseListener (&hold, true);
    startTimer (50);
}

void RoomAudioProcessorEditor::addKnobs()
{
    // The names bind to the knob's members by position: here and in the other loops like it,
    // "knob" is the slider itself and "row" points into the table.
    for (auto& [row, knob, attachment, cell] : knobs)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        if (row->line == Line::upper)
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 18);
        else
            knob.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 18);
        knob.setDoubleClickReturnValue (true, row->parameter.defaultValue);
        knob.textFromValueFunction = row->text;
        // While a sync choice other than index 0 is shown, the box gives the note's name whatever
        // the slider's value; at index 0 a value of 5 reads "5.0 ms" again. The text depends on
        // syncShown as well as the value, so updateText() must be called whenever syncShown
        // changes, as showModes() does.
        if (row->syncedHelp != nullptr)
            knob.textFromValueFunction = [this, text = row->text] (double value)
            { return syncShown > 0 ? juce::String (room::syncChoiceNames[(size_t) syncShown]) : text (value); };
        // With no function in the row, the reading that the attachment installed stays in place.
        if (row->fromText != nullptr)
            knob.valueFromTextFunction = row->fromText;
        knob.setTitle (row->caption);
        family::setHelp (knob, row->help);
        // Replacing the text function doesn't refresh a box that is already showing text, so it is
        // asked to here.
        knob.updateText();
        addAndMakeVisible (knob);
    }
}

void RoomAudioProcessorEditor::addLowerControls()
{
    predelaySync.setTitle (syncText.caption);
    family::setHelp (predelaySync, syncText.help);
    addAndMakeVisible (predelaySync);

    freeze.setTitle (freezeText.caption);
    family::setHelp (freeze, freezeText.help);
    // Works both ways: a click sets the parameter, and a change from the host or a restored
    // project moves the button.
    freezeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.parameters, ids::freeze, freeze);
    addAndMakeVisible (freeze);
}

RoomAudioProcessorEditor::~RoomAudioProcessorEditor()
{
    // The look-and-feel is a member of this editor, and JUCE requires that no component still uses
    // one when it is destroyed.
    setLookAndFeel (nullptr);
    removeMouseListener (&hold);
}

// Places everything from the width and a chain of areas, each hung from the bottom of the one
// above. The view area is 216 - 44 - 4 = 168 high and ends at 226; the knobs then run from 230 to
// 380, the lower line from 384 to 428, and the send row from 450 to 510. A change in one height
// moves all that follow.
void RoomAudioProcessorEditor::resized()
{
    const int w = getWidth();
    themeButton.setBounds (w - 52, 20, 28, 28);
    helpButton.setBounds (w - 86, 20, 28, 28);

    // The picture of the space gives up its height for the lower line; the panel keeps its place.
    viewArea = { 24, 58, w - 48, 216 - lowerLineHeight - 4 };
    // Inset within the view area, 14 px from its top and bottom. The max keeps the width from
    // going negative in a very narrow window.
    view.setBounds (46, 72, std::max (0, w - 92), viewArea.getHeight() - 28);
    space.setBounds (176, 18, 340, 30);
    knobArea = { 34, viewArea.getBottom() + 4, w - 68, 150 };
    lowerArea = { 34, knobArea.getBottom() + 4, w - 68, lowerLineHeight };
    sendArea = { 24, lowerArea.getBottom() + 22, w - 48, 60 };
    sendEq.setBounds (112, sendArea.getY(), 310, 60);
    sendEqPost.setBounds (sendEq.getRight() + 12, sendArea.getY() + 15, 92, 30);
    // Takes what is left of the send row: the right edge stays and only the left one moves.
    presets.setBounds (sendArea.withLeft (sendEqPost.getRight() + 6));
    loadButton.setBounds (view.getRight() - 130, view.getY() - 2, 130, 26);

    // Counted from the table, so an added upper knob narrows the cells by itself. The loop below
    // uses this count as an index limit, which holds only while the upper rows come first.
    const int upperKnobs = (int) std::ranges::count (knobTable, Line::upper, &KnobRow::line);
    // Whole pixels: at a width of 880 the area is 812 wide, so eight knobs get 101 px each and 4
    // px stay free at the right.
    const int cellWidth = knobArea.getWidth() / upperKnobs;
    for (int i = 0; i < upperKnobs; ++i)
    {
        auto& [row, knob, attachment, cell] = knobs[(size_t) i];
        cell = { knobArea.getX() + i * cellWidth, knobArea.getY(), cellWidth, knobArea.getHeight() };
        // Leaves 32 px above the knob for the caption that paint() draws. Taking the max before
        // subtracting keeps both sizes at zero or more: a 150 px cell gives a height of 120 - 4 =
        // 116, a tiny one gives 0.
        knob.setBounds (
            cell.getX() + 6, cell.getY() + 32, std::max (cellWidth, 12) - 12, std::max (cell.getHeight() - 30, 4) - 4);
    }
    layOutLowerLine();
}

// Cuts cells off the left of a copy of the lower area, so the order of the calls is the order on
// screen. The cells are stored for paint(), which draws the captions into them.
void RoomAudioProcessorEditor::layOutLowerLine()
{
    // Each cell reads left to right: its caption, then its control.
    auto line = lowerArea;
    for (auto& [row, knob, attachment, cell] : knobs)
    {
        if (row->line != Line::lower)
            continue;
        cell = line.removeFromLeft (lowerKnobCellWidth);
        knob.setBounds (cell.getX() + 62, cell.getY() + 2, 96, cell.getHeight() - 4);
    }
    syncCell = line.removeFromLeft (syncCellWidth);
    predelaySync.setBounds (syncCell.getRight() - 104, syncCell.getCentreY() - 13, 96, 26);
    freeze.setBounds (line.removeFromLeft (freezeCellWidth).withSizeKeepingCentre (84, 26));
    // Centred in whatever the two knob cells (300 px), the sync cell (212 px) and the freeze cell
    // (110 px) leave over.
    clear.setBounds (line.withSizeKeepingCentre (76, 26));
}

// Draws only what lies behind or between the child components: background, names, panels and
// captions. It reads the areas and cells that resized() stored, so a moved control takes its
// caption along.
void RoomAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& p = lookAndFeel.palette;
    const int w = getWidth();

    g.setGradientFill ({ p.backgroundTop, 0.0f, 0.0f, p.backgroundBottom, 0.0f, (float) getHeight(), false });
    g.fillAll();

    drawMakersMark (g, p, lookAndFeel.dark);

    g.setColour (p.text);
    g.setFont (familyFont (21.0f, true).withExtraKerningFactor (0.1f));
    family::compat::drawText (g, "ve zeveru", 58, 18, 200, 28, juce::Justification::centredLeft, false);
    g.setColour (p.textMuted);
    g.setFont (familyFont (11.0f, true));
    family::compat::drawText (g, "tessaly", w - 298, 22, 200, 20, juce::Justification::centredRight, false);

    // One panel behind the picture, the knobs and the lower line, ending 10 px below the last.
    // With the layout above it runs from 58 to 438.
    const auto mainPanel = juce::Rectangle<int> (
        viewArea.getX(), viewArea.getY(), viewArea.getWidth(), lowerArea.getBottom() + 10 - viewArea.getY())
                               .toFloat();
    g.setColour (p.panel.withAlpha ((juce::uint8) 0x8C));
    g.fillRoundedRectangle (mainPanel, 10.0f);
    g.setColour (p.textMuted.withAlpha ((juce::uint8) (lookAndFeel.dark ? 0x38 : 0x33)));
    // Half a pixel inwards, so the 1 px stroke, which is centred on its path, stays within the
    // filled panel.
    g.drawRoundedRectangle (mainPanel.reduced (0.5f), 10.0f, 1.0f);

    for (const auto area : { knobArea, lowerArea })
    {
        juce::Path knobPanel;
        knobPanel.addRoundedRectangle (area.toFloat(), 12.0f);
        // The shadow goes down first, so that the panel's fill lies over it.
        juce::DropShadow (family::shadowColour (p, 0.05f, 0.6f), 10, { 0, 2 }).drawForPath (g, knobPanel);
        g.setColour (p.panel.withAlpha ((juce::uint8) 0x99));
        g.fillPath (knobPanel);
        g.setColour (p.textMuted.withAlpha ((juce::uint8) 0x4C));
        g.strokePath (knobPanel, juce::PathStrokeType (1.0f));
    }

    g.setColour (p.textMuted);
    g.setFont (familyFont (10.5f, false).withExtraKerningFactor (0.12f));
    family::compat::drawText (
        g, "SEND EQ", sendArea.getX() + 4, sendArea.getY(), 90, 60, juce::Justification::centredLeft, false);

    for (const auto& knob : knobs)
    {
        if (knob.row->line == Line::upper)
            family::drawCaption (g, lookAndFeel, knob.row->caption,
                { knob.cell.getX(), knobArea.getY() + 12, knob.cell.getWidth(), 14 });
        else
            family::drawCaption (
                g, lookAndFeel, knob.row->caption, { knob.cell.getX() + 8, knob.cell.getCentreY() - 7, 54, 14 });
    }
    // The caption ends just short of its control: 4 + (212 - 112) = 104 px into the cell, while
    // the choice box starts at 212 - 104 = 108.
    family::drawCaption (g, lookAndFeel, syncText.caption,
        { syncCell.getX() + 4, syncCell.getCentreY() - 7, syncCell.getWidth() - 112, 14 });
}

// Decides whether a control counts as the one in use. Dragging from Size until the pointer is over
// Decay still counts as Size alone. A press on a child, such as a slider's text box, counts for
// the control that contains it.
bool RoomAudioProcessorEditor::touched (const juce::Component& control) const
{
    // While a button is held, only what it was pressed on counts; otherwise what the mouse is over.
    if (auto* held = hold.held())
        return held == &control || control.isParentOf (held);
    return control.isMouseOverOrDragging (true);
}

// Resets the highlight, readout and mix level, then fills them from the first touched control, so
// nothing lingers once the mouse leaves. The test is passed in, which leaves the choice of
// "touched" to the caller.
void RoomAudioProcessorEditor::showInView (const std::function<bool (const juce::Component&)>& isTouched)
{
    view.highlight = Highlight::none;
    view.readout = {};
    view.mixProportion = 1.0f;

    for (auto& [row, knob, attachment, cell] : knobs)
    {
        // Rows without a highlight are passed over entirely, so Bass, Highs, Width and Duck give
        // no readout either.
        if (row->highlight == Highlight::none || ! isTouched (knob))
            continue;
        view.highlight = row->highlight;
        // Goes through the knob's own text function, so a synced pre-delay reads as its note value
        // here too.
        view.readout = family::guideText (row->caption, knob.getTextFromValue (knob.getValue()));
        // The position along the slider's travel, from 0 to 1, rather than the value in percent.
        if (row->highlight == Highlight::mix)
            view.mixProportion = (float) knob.valueToProportionOfLength (knob.getValue());
        // The first match in table order wins; the space selector is asked only when no knob
        // matched.
        return;
    }

    if (isTouched (space))
    {
        view.highlight = Highlight::sizeOrSpace;
        view.readout
            = family::guideText ("Space", processor.parameters.getParameter (ids::space)->getCurrentValueAsText());
    }
}

// Brings help texts, enabled states and value texts in line with syncShown and roomFileShown. It
// reads those stored copies, not the controls, so the caller has to update them first.
void RoomAudioProcessorEditor::showModes()
{
    for (auto& [row, knob, attachment, cell] : knobs)
    {
        const bool synced = syncShown > 0 && row->syncedHelp != nullptr;
        knob.setEnabled (! synced);
        // The sync text has priority over the room-file text: a synced knob is disabled in any
        // space, and its help must say why.
        family::setHelp (knob,
            synced                                              ? row->syncedHelp
                : roomFileShown && row->roomFileHelp != nullptr ? row->roomFileHelp
                                                                : row->help);
        // The slider's value hasn't changed, so it wouldn't redraw its text by itself when the
        // sync choice switches between note name and time.
        knob.updateText();
    }
    // A recorded room has no tail of its own for Freeze to hold.
    freeze.setEnabled (! roomFileShown);
    family::setHelp (freeze, roomFileShown ? freezeInRoomFileText.help : freezeText.help);
}

// Polls rather than listens, so a change from the host, a preset or a project reaches the picture
// the same way as one made by mouse, at the next tick.
void RoomAudioProcessorEditor::timerCallback()
{
    if (processor.themeState.isDark() != lookAndFeel.dark)
    {
        lookAndFeel.setDark (processor.themeState.isDark());
        sendLookAndFeelChange();
    }

    view.space = processor.spaceIndex();
    // Copies each value through the row's pointer to member. Rows with a null pointer, such as Mod
    // and Mix, have no input in the view.
    for (const auto& knob : knobs)
        if (knob.row->shown != nullptr)
            view.*(knob.row->shown) = (float) knob.slider.getValue();

    showInView ([this] (const juce::Component& control) { return touched (control); });
    presets.follow();

    // Fetched once, so that the envelope, name, length and channel count below all describe the
    // same room.
    const auto room = processor.loadedRoom();
    // With no room loaded, 300 zeros give the view a flat envelope instead of an empty one.
    view.envelope = room != nullptr ? room->envelope : std::vector<float> (300, 0.0f);
    view.roomName = room != nullptr ? room->name : juce::String();
    view.roomSeconds = room != nullptr ? room->seconds() : 0.0;
    view.roomChannels = room != nullptr ? room->responses.size() : 0;
    view.repaint();

    const bool isFile = view.space == room::roomFileSpace;
    // Only a real change goes further, since what follows repaints the whole editor; the view
    // alone is repainted at every tick.
    if (isFile != roomFileShown || predelaySync.selectedIndex() != syncShown)
    {
        // Both copies are stored before showModes(), which reads them, as does the pre-delay
        // knob's text function.
        roomFileShown = isFile;
        syncShown = predelaySync.selectedIndex();
        loadButton.setVisible (isFile);
        showModes();
        repaint();
    }
}

// Opens the dialog without blocking and returns at once; the result arrives later in the callback.
// The rooms folder is the starting point only if it exists, otherwise the home folder is.
void RoomAudioProcessorEditor::chooseRoom()
{
    const auto rooms = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("QX Rooms");
    const auto start = rooms.isDirectory() ? rooms : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Held in a member, because the chooser has to stay alive after this method returns, for as
    // long as its dialog is open.
    chooser = std::make_shared<juce::FileChooser> (
        "Choose the room", start, "*.wav;*.aif;*.aiff;*.flac", true, false, nullptr);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<RoomAudioProcessorEditor> (this)] (const juce::FileChooser& c)
        {
            // The editor may be closed while the dialog is open; the safe pointer then reads null
            // and the result is dropped.
            if (safe != nullptr)
                safe->loadRoom (c.getResult());
        });
}

void RoomAudioProcessorEditor::loadRoom (const juce::File& file)
{
    if (file == juce::File())
        return; // cancelled

    auto room = room::readRoomFile (file);
    // A file that can't be read as a room ends here, before the processor is touched, so the room
    // already loaded stays.
    if (! room)
        return;

    // The responses are moved rather than copied, as they can be long; the room's other members
    // are unaffected by that and can still be passed along.
    processor.loadRoom (std::move (room->responses), room->sampleRate, room->name);
}

#pragma once

#include "family/Segmented.h"
#include "presets/PopupLook.h"
#include "presets/PresetButtons.h"
#include "presets/PresetSession.h"

/** The presets in the editor: the one now loaded, marked once the sound has moved from it; steps to
    the previous and the next; a menu of every preset, factory ones by category, then the user's own,
    with saving, renaming and deleting those; the A/B slots with a copy of the active one into the
    other; and mix lock. Its owner's timer calls follow(), as the host or another path may change
    any of these. Prompts and messages open over the component the bar sits on. */
class PresetBar final : public juce::Component
{
public:
    explicit PresetBar (room::PresetSession& presets);
    ~PresetBar() override;

    void resized() override;

    /** Shows what the session holds now: the preset and its mark, the active slot, mix lock. */
    void follow();

    /** What the name reads: the preset, " *" after it once edited, or "No preset". */
    juce::String shownName() const { return name.line(); }

    /** Loads the preset a step away (+1 the next, -1 the previous) in the order of the menu,
        wrapping at either end; from no preset, the first or the last. */
    void step (int direction);

    /** The menu the name opens, with the user's folder as it is now; menuPicked acts on its items. */
    juce::PopupMenu menu();
    void menuPicked (int itemId);

    /** The items of the menu, as menuPicked knows them. */
    enum MenuItem
    {
        saveItem = 1,
        saveAsItem,
        renameItem,
        deleteItem,
        firstFactoryItem = 100, // then one each, in the factory table's order
        firstUserItem = 1000, // then one each, in the listing's order
        firstSkippedItem = 100000 // disabled: why a file is not listed
    };

    /** The name field of the prompts that ask for one. */
    static constexpr const char* nameField = "name";

private:
    /** A and B: shows the active slot, and a click on the other one switches to it. */
    class SlotSwitch final : public SegmentedSwitch
    {
    public:
        SlotSwitch();
        using SegmentedSwitch::select;
    };

    void openMenu();
    void loadFactory (size_t index);
    void loadUsers (const juce::String& presetName);

    void save();
    void saveAs();
    void saveUnder (const juce::String& typedName);
    void write (const juce::String& presetName, bool overwrite);
    void renameUsers (const juce::String& from, const juce::String& typedName);
    void deleteUsers (const juce::String& presetName);
    /** Whether a name can be given to a preset of the user's; says why not when it cannot. */
    bool acceptable (const juce::String& stem);

    /** Prompts over the panel the bar sits on. What follows runs only when the user goes ahead
        (and the bar still exists); cancelling does nothing. */
    void askForName (const juce::String& title, const juce::String& message, const juce::String& initial,
        const juce::String& goAhead, std::function<void (const juce::String&)> then);
    void confirm (const juce::String& title, const juce::String& message, const juce::String& goAhead,
        std::function<void()> then);
    void tell (const juce::String& title, const juce::String& message);
    /** A hidden alert on the panel, in the panel's theme; null when the bar sits on nothing. */
    juce::AlertWindow* openPrompt (const juce::String& title, const juce::String& message);
    void showPrompt (
        juce::AlertWindow& alert, const juce::String& goAhead, std::function<void (juce::AlertWindow&)> then);

    room::PresetSession& presets;
    PopupLook popupLook;
    PresetStepButton previous { -1 }, next { 1 };
    PresetNameButton name;
    SlotSwitch slots;
    juce::TextButton copy;
    juce::ToggleButton mixLock;
    std::vector<juce::String> menuUserNames; // the user's presets as the last menu listed them
    juce::Component::SafePointer<juce::AlertWindow> prompt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};

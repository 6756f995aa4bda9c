/*
 * Connects the preset bar's controls to the session, which holds the sound's state, and to the
 * user's preset files, listed afresh for each action. Buttons and menu items change the session,
 * then follow() copies its state back to the controls. The menu and the prompts are asynchronous:
 * the function that opens one returns at once and the work goes on in a callback. Saving under a
 * new name thus runs from saveAs() through askForName() and saveUnder() to write(), with a
 * question in between if the name exists.
 */
#include "presets/PresetBar.h"

#include "family/Accessible.h"

#include "presets/UserPresets.h"

namespace
{
// rowHeight is also the width of the previous and next buttons, which makes them square.
constexpr int rowHeight = 26, gap = 6;
constexpr int slotsWidth = 60, copyWidth = 88;

const auto& factory = room::factoryPresets;
constexpr int numFactory = (int) room::factoryPresets.size();

// An exact comparison, upper and lower case included.
bool listed (const std::vector<juce::String>& names, const juce::String& name)
{
    return std::ranges::find (names, name) != names.end();
}

/** Where a preset stands in the order the bar steps through: the factory set as its table has it,
    then the user's own (listed apart from a factory preset of the same name). */
std::optional<int> orderOf (const juce::String& name, const std::vector<juce::String>& userNames)
{
    // The user's presets are searched first, so a name found in both sets means the user's own.
    // They are numbered after the factory set: with 29 factory presets, the second user preset
    // stands at 30.
    if (const auto user = std::ranges::find (userNames, name); user != userNames.end())
        return numFactory + (int) (user - userNames.begin());
    if (const auto f = std::ranges::find_if (factory, [&] (const auto& p) { return name == p.name; });
        f != factory.end())
        return (int) (f - factory.begin());
    // Nothing is loaded, or no preset of that name exists now, such as after its file was deleted.
    return std::nullopt;
}

juce::String copyText (bool bActive)
{
    // Built from its code point, so the source needs no character outside ASCII.
    const auto arrow = juce::String::charToString ((juce::juce_wchar) 0x2192);
    return bActive ? "Copy B" + arrow + "A" : "Copy A" + arrow + "B";
}

// Makes an error text fit to show: "file not found" becomes "File not found.".
juce::String sentence (const juce::String& error)
{
    return error.substring (0, 1).toUpperCase() + error.substring (1) + ".";
}
} // namespace

PresetBar::SlotSwitch::SlotSwitch()
    : SegmentedSwitch ({ "A", "B" })
{
    pills = true;
}

// The session is kept by reference and has to outlive the bar. The handlers may capture this
// because they belong to child controls, which go when the bar does.
PresetBar::PresetBar (room::PresetSession& session)
    : presets (session)
    , mixLock ("Mix lock")
{
    previous.setTitle ("Previous preset");
    family::setHelp (previous,
        "The previous preset: the factory presets in their order, then your own. Loading one "
        "sets every control but the gains (and Mix, under mix lock).");
    previous.onClick = [this] { step (-1); };
    next.setTitle ("Next preset");
    family::setHelp (next,
        "The next preset: the factory presets in their order, then your own. Loading one sets every "
        "control but the gains (and Mix, under mix lock).");
    next.onClick = [this] { step (1); };

    family::setHelp (name,
        "The preset now loaded; a * after its name means a control has moved since. Click for every "
        "preset by category and your own, and to save the sound as a preset of your own, or rename or "
        "delete one.");
    name.onClick = [this] { openMenu(); };

    slots.onPick = [this] (int index)
    {
        // switchSlot() takes no target and just changes over, so a click on the letter already
        // active must not reach it. Index 0 is A and 1 is B.
        if ((index == 1) != presets.slotBActive())
            presets.switchSlot();
        follow();
    };
    slots.setTitle ("A/B slot");
    family::setHelp (slots,
        "Two settings to compare, A and B: each keeps its own controls, room and preset. Click the "
        "other letter to hear that one. Both are kept with the project.");

    copy.getProperties().set ("quiet", true);
    family::setHelp (copy,
        "Copies the setting you hear into the other slot, so you can change one and compare it with "
        "where you started.");
    copy.onClick = [this]
    {
        // The flag is true while A is heard and false while B is. The button's text comes from the
        // same state, so follow() has to run after each switch.
        presets.copySlot (! presets.slotBActive());
        follow();
    };

    family::setHelp (mixLock,
        "Mix lock: loading a preset leaves Mix where it is, so your balance of dry and reverb "
        "stays. A preset then counts as unchanged whatever Mix is.");
    mixLock.onClick = [this] { presets.setMixLocked (mixLock.getToggleState()); };

    for (auto* c : std::initializer_list<juce::Component*> { &previous, &name, &next, &slots, &copy, &mixLock })
        addAndMakeVisible (c);
    // The session may already hold a preset, a slot and a lock when the bar is made, so the
    // controls start from its state.
    follow();
}

// The pointer empties itself when an alert is deleted, so with no prompt open this does nothing.
PresetBar::~PresetBar()
{
    prompt.deleteAndZero(); // an open prompt would outlive the look it is drawn with
}

void PresetBar::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (rowHeight);
    // Taken from the bottom edge, so spare height falls between the rows: a bar 58 high leaves 58
    // - 2 * 26 = 6 there.
    auto bottom = area.removeFromBottom (rowHeight);

    previous.setBounds (top.removeFromLeft (rowHeight));
    next.setBounds (top.removeFromRight (rowHeight));
    // The name gets the width the two buttons leave, less the gap on both sides.
    name.setBounds (top.reduced (gap, 0));

    slots.setBounds (bottom.removeFromLeft (slotsWidth));
    bottom.removeFromLeft (gap);
    copy.setBounds (bottom.removeFromLeft (copyWidth));
    bottom.removeFromLeft (gap);
    mixLock.setBounds (bottom);
}

// The one place where the controls learn the session's state. It only reads the session, so it can
// be called at any time and as often as needed.
void PresetBar::follow()
{
    const auto loaded = presets.name();
    // With no preset loaded there is nothing to differ from, so an unnamed sound is never marked
    // as edited.
    const bool edited = loaded.isNotEmpty() && ! presets.matches();
    name.show (loaded, edited);
    // A reader says the name in words, not the star.
    name.setTitle ("Preset: " + (loaded.isEmpty() ? juce::String ("none") : loaded + (edited ? ", edited" : "")));
    // Selects only on a difference, which leaves the switch alone when nothing has changed.
    if (const int active = presets.slotBActive() ? 1 : 0; slots.selectedIndex() != active)
        slots.select (active);
    copy.setButtonText (copyText (presets.slotBActive()));
    copy.setTitle (presets.slotBActive() ? "Copy B to A" : "Copy A to B");
    // Without a notification, as showing the lock must not run onClick and write it back to the
    // session.
    mixLock.setToggleState (presets.mixLocked(), juce::dontSendNotification);
}

//==============================================================================
void PresetBar::step (int direction)
{
    const auto userNames = room::UserPresets().list().names;
    const int count = numFactory + (int) userNames.size();
    const auto at = orderOf (presets.name(), userNames);
    // Adding count keeps the sum from going negative, where % would give a negative index. With 29
    // factory and 2 user presets, going back from 0 gives (0 - 1 + 31) % 31 = 30, the last user
    // preset, and going on from 30 gives 0. A sound without a place starts at the first preset
    // going forward and at the last going back.
    const int to = at ? (*at + direction + count) % count : (direction > 0 ? 0 : count - 1);
    if (to < numFactory)
        loadFactory ((size_t) to);
    else
        loadUsers (userNames[(size_t) (to - numFactory)]);
}

void PresetBar::loadFactory (size_t index)
{
    presets.apply (room::presetOf (factory[index]));
    follow();
}

void PresetBar::loadUsers (const juce::String& presetName)
{
    juce::String error;
    // The file can vanish or prove unreadable after it was listed. The session is then left as it
    // was and the user is told why.
    if (const auto preset = room::UserPresets().load (presetName, error))
        presets.apply (*preset);
    else
        tell ("Could not load the preset", sentence (error));
    follow();
}

juce::PopupMenu PresetBar::menu()
{
    const auto listing = room::UserPresets().list();
    // Kept because the item IDs count into this very list. The folder may change while the menu is
    // open, and a fresh listing could then load a different preset from the one clicked.
    menuUserNames = listing.names;
    const auto current = presets.name();
    // If the user has a preset of the loaded name, that one gets the tick and a factory preset of
    // the same name does not.
    const bool usersOwn = listed (listing.names, current);

    juce::PopupMenu m;
    for (size_t c = 0; c < room::presetCategoryNames.size(); ++c)
    {
        juce::PopupMenu category;
        bool holdsCurrent = false;
        for (int i = 0; i < numFactory; ++i)
            if ((size_t) factory[(size_t) i].category == c)
            {
                const bool isCurrent = ! usersOwn && current == factory[(size_t) i].name;
                // The ID holds the position in the whole table, not in the submenu, so
                // menuPicked() needs no category to find the preset.
                category.addItem (firstFactoryItem + i, factory[(size_t) i].name, true, isCurrent);
                holdsCurrent = holdsCurrent || isCurrent;
            }
        // The submenu is ticked as well, so the current preset can be traced without opening each
        // one.
        m.addSubMenu (room::presetCategoryNames[c], category, true, nullptr, holdsCurrent);
    }

    if (! listing.names.empty() || ! listing.skipped.isEmpty())
    {
        m.addSectionHeader ("Your presets");
        for (size_t i = 0; i < listing.names.size(); ++i)
            m.addItem (firstUserItem + (int) i, listing.names[i], true, usersOwn && listing.names[i] == current);
        // Files that could not be listed as presets are shown disabled, so the user sees them but
        // cannot pick them.
        for (int i = 0; i < listing.skipped.size(); ++i)
            m.addItem (firstSkippedItem + i, listing.skipped[i], false);
    }

    m.addSeparator();
    // The dots announce a prompt: only a preset of the user's own can be saved without asking for
    // a name.
    m.addItem (saveItem, usersOwn ? "Save" : "Save...");
    m.addItem (saveAsItem, "Save as...");
    m.addItem (renameItem, "Rename...", usersOwn);
    m.addItem (deleteItem, "Delete...", usersOwn);
    return m;
}

void PresetBar::openMenu()
{
    popupLook.follow (*this);
    auto m = menu();
    m.setLookAndFeel (&popupLook);
    // The menu outlives this call, and the editor may be closed while it is open; the safe pointer
    // is then null and the pick is dropped. The look is a member for the same reason, as the menu
    // keeps drawing with it.
    m.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&name),
        [safe = juce::Component::SafePointer<PresetBar> (this)] (int picked)
        {
            if (safe != nullptr)
                safe->menuPicked (picked);
        });
}

// JUCE passes 0 when the menu is dismissed, which belongs to no item, so nothing happens.
void PresetBar::menuPicked (int itemId)
{
    if (itemId >= firstUserItem && itemId - firstUserItem < (int) menuUserNames.size())
        loadUsers (menuUserNames[(size_t) (itemId - firstUserItem)]);
    else if (itemId >= firstFactoryItem && itemId - firstFactoryItem < numFactory)
        loadFactory ((size_t) (itemId - firstFactoryItem));
    else if (itemId == saveItem)
        save();
    else if (itemId == saveAsItem)
        saveAs();
    else if (itemId == renameItem)
    {
        // Copied now, since another preset may be loaded by the time the prompt is answered. The
        // rename then still concerns the one named in the question.
        const auto from = presets.name();
        askForName ("Rename preset", "A new name for \"" + from + "\":", from, "Rename",
            [this, from] (const juce::String& typed) { renameUsers (from, typed); });
    }
    else if (itemId == deleteItem)
    {
        const auto victim = presets.name();
        confirm ("Delete preset", "Delete \"" + victim + "\"? Its file goes from your preset folder.", "Delete",
            [this, victim] { deleteUsers (victim); });
    }
}

//==============================================================================
void PresetBar::save()
{
    // A listed preset is overwritten without a question; a factory preset or a nameless sound goes
    // through the prompt.
    const auto current = presets.name();
    if (listed (room::UserPresets().list().names, current))
        write (current, true);
    else
        saveAs();
}

void PresetBar::saveAs()
{
    // A factory preset's name would be refused: the field starts empty then.
    const auto current = presets.name();
    const auto suggested = listed (room::UserPresets().list().names, current) ? current : juce::String();
    askForName ("Save preset", "A name for the sound as it is now:", suggested, "Save",
        [this] (const juce::String& typed) { saveUnder (typed); });
}

void PresetBar::saveUnder (const juce::String& typedName)
{
    // From here on the name is the form a file can have, not what was typed. Checking that form
    // catches two spellings that would end in the same file.
    const auto stem = room::presetFileStem (typedName);
    if (! acceptable (stem))
        return;
    if (listed (room::UserPresets().list().names, stem))
        confirm ("Replace preset", "A preset named \"" + stem + "\" exists. Replace it with the sound as it is now?",
            "Replace", [this, stem] { write (stem, true); });
    else
        write (stem, false);
}

void PresetBar::write (const juce::String& presetName, bool overwrite)
{
    // Takes the sound at the moment of writing, so controls moved while the prompt was open are
    // included.
    auto preset = presets.current (presetName);
    juce::String error;
    // Saved before it is applied: if writing fails, the session keeps its former name and state.
    if (! room::UserPresets().save (preset, overwrite, error))
    {
        tell ("Could not save the preset", sentence (error));
        return;
    }
    // The sound is that preset now; its room is installed already.
    presets.apply ({ preset.name, preset.values, std::nullopt });
    follow();
}

void PresetBar::renameUsers (const juce::String& from, const juce::String& typedName)
{
    const auto stem = room::presetFileStem (typedName);
    // An unchanged name ends quietly, and has to be tested first so that it raises no message.
    if (stem == from || ! acceptable (stem))
        return;
    juce::String error;
    if (! room::UserPresets().rename (from, stem, error))
    {
        tell ("Could not rename the preset", sentence (error));
        return;
    }
    // Only the loaded preset passes its new name to the session; another may have been loaded
    // while the prompt was open.
    if (presets.name() == from)
        presets.setName (stem);
    follow();
}

void PresetBar::deleteUsers (const juce::String& presetName)
{
    juce::String error;
    if (! room::UserPresets().remove (presetName, error))
    {
        tell ("Could not delete the preset", sentence (error));
        return;
    }
    // The sound stays as it is and just loses its name, since the preset it referred to is gone.
    if (presets.name() == presetName)
        presets.setName ({});
    follow();
}

// Tells the user itself what is wrong with a name, so callers simply return on false.
bool PresetBar::acceptable (const juce::String& stem)
{
    if (stem.isEmpty())
        tell ("No name", "A preset needs a name, in letters a file name can hold.");
    else if (room::isFactoryName (stem))
        tell ("Name taken", "\"" + stem + "\" is a factory preset's name: choose another.");
    else
        return true;
    return false;
}

//==============================================================================
void PresetBar::askForName (const juce::String& title, const juce::String& message, const juce::String& initial,
    const juce::String& goAhead, std::function<void (const juce::String&)> then)
{
    if (auto* alert = openPrompt (title, message))
    {
        alert->addTextEditor (nameField, initial);
        showPrompt (*alert, goAhead,
            [then] (juce::AlertWindow& answered) { then (answered.getTextEditorContents (nameField)); });
    }
}

void PresetBar::confirm (
    const juce::String& title, const juce::String& message, const juce::String& goAhead, std::function<void()> then)
{
    if (auto* alert = openPrompt (title, message))
        showPrompt (*alert, goAhead, [then] (juce::AlertWindow&) { then(); });
}

void PresetBar::tell (const juce::String& title, const juce::String& message)
{
    if (auto* alert = openPrompt (title, message))
    {
        // Both keys close it with 0. There is no callback, as nothing depends on the answer, and
        // the last argument of enterModalState() lets the alert delete itself.
        alert->addButton (
            "OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
        alert->enterModalState (true, nullptr, true);
    }
}

juce::AlertWindow* PresetBar::openPrompt (const juce::String& title, const juce::String& message)
{
    auto* panel = getParentComponent();
    // Without a parent there is nowhere to show a prompt. Callers test for null and give up, so
    // their action is not carried out unasked.
    if (panel == nullptr)
        return nullptr;

    popupLook.follow (*this);
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, panel);
    alert->setLookAndFeel (&popupLook);
    // On the panel, not the desktop: scaled with the window, and no window of its own in the host.
    panel->addChildComponent (alert);
    // Remembered for the destructor. The panel does not own its children, so until
    // enterModalState() takes over the deletion, the caller has to pass the alert on.
    prompt = alert;
    return alert;
}

void PresetBar::showPrompt (
    juce::AlertWindow& alert, const juce::String& goAhead, std::function<void (juce::AlertWindow&)> then)
{
    alert.addButton (goAhead, 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Dismissed, the alert deletes itself after this has run.
    alert.enterModalState (true,
        juce::ModalCallbackFunction::create (
            [safe = juce::Component::SafePointer<PresetBar> (this), answered = juce::Component::SafePointer (&alert),
                then] (int result)
            {
                // 1 is the confirming button and 0 is Cancel. The bar or the alert may have been
                // deleted before the answer arrives. The callbacks passed in as then capture the
                // bare this, so testing safe before the call is what keeps them from reaching a
                // deleted bar.
                if (result == 1 && safe != nullptr && answered != nullptr)
                    then (*answered);
            }),
        true);
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** A screen for a headless run, while it lives: components that measure themselves against the
    screen they would appear on (an alert window, as it is made) find one. Does nothing where a
    real screen exists. */
class ScopedScreen
{
public:
    ScopedScreen()
    {
        if (! displays().displays.isEmpty())
            return;
        juce::Displays::Display screen;
        screen.isMain = true;
        screen.totalArea = screen.userArea = { 1920, 1080 };
        screen.scale = 1.0;
        screen.dpi = 96.0;
        displays().displays.add (screen);
        added = true;
    }

    ~ScopedScreen()
    {
        if (added)
            displays().displays.clear();
    }

    ScopedScreen (const ScopedScreen&) = delete;
    ScopedScreen& operator= (const ScopedScreen&) = delete;

private:
    // Desktop hands its list out read-only; a test stands in for the system that fills it.
    static juce::Displays& displays()
    {
        return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    }

    bool added = false;
};
} // namespace test

/*
 * Gives a component under test a desktop window that no operating system backs. The constructor
 * takes the content's size, makes the content a child and calls addToDesktop, which gets its peer
 * from createNewPeer. That peer keeps the bounds, converts points by them and ignores requests to
 * paint, focus or restack. The destructor undoes both steps.
 */
#pragma once

#include "family/JuceCompat.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** A window on no screen: JUCE hands out a component's accessibility handler only to a component
    in a window, and a headless run has none. Everything inside it finds this window as its own. */
class StandInWindow final : public juce::Component
{
public:
    explicit StandInWindow (juce::Component& content)
    {
        // The size has to come before addToDesktop, because the peer copies the window's bounds as
        // it is built.
        setBounds (content.getBounds().withZeroOrigin());
        addAndMakeVisible (content);
        addToDesktop (0);
    }

    ~StandInWindow() override
    {
        removeFromDesktop();
        removeAllChildren(); // the content is the caller's
    }

    // JUCE takes ownership of the peer and deletes it in removeFromDesktop.
    juce::ComponentPeer* createNewPeer (int windowStyle, void*) override { return new Peer (*this, windowStyle); }

private:
    class Peer final : public juce::ComponentPeer
    {
    public:
        Peer (juce::Component& c, int windowStyle)
            : ComponentPeer (c, windowStyle)
            , area (c.getBounds())
        {
        }

        // No system handle exists, so the peer's own address serves as one that is not null.
        void* getNativeHandle() const override { return const_cast<Peer*> (this); }
        void setVisible (bool) override { }
        void setTitle (const juce::String&) override { }
        void setBounds (const juce::Rectangle<int>& b, bool) override { area = b; }
        juce::Rectangle<int> getBounds() const override { return area; }
        // With area at (10, 20), local (5, 5) is global (15, 25); globalToLocal takes it back.
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + area.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - area.getPosition().toFloat(); }
        void setMinimised (bool) override { }
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override { }
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override { }
        // p is relative to the window, so only the size of area counts here.
        bool contains (juce::Point<int> p, bool) const override { return area.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override { }
        void toBehind (juce::ComponentPeer*) override { }
        bool isFocused() const override { return false; }
        void grabFocus() override { }
        void repaint (const juce::Rectangle<int>&) override { }
        void performAnyPendingRepaintsNow() override { }
        void setAlpha (float) override { }
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override { }
        FAMILY_COMPAT_PEER_DUTIES

    private:
        juce::Rectangle<int> area;
    };
};
} // namespace test

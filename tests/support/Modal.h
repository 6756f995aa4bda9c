#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** Runs now what a dismissed modal component leaves for the message loop (its callbacks, then its
    deletion when it asked for one): a test has no loop to wait for. */
inline void finishModalStates()
{
    struct Manager : juce::ModalComponentManager
    {
        static auto update() { return &Manager::handleAsyncUpdate; }
    };
    (juce::ModalComponentManager::getInstance()->*Manager::update())();
}
} // namespace test

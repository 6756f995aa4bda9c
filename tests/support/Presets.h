#pragma once

#include "presets/PresetState.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace test
{
inline room::Preset factoryPreset (std::string_view name)
{
    for (const auto& p : room::factoryPresets)
        if (name == p.name)
            return room::presetOf (p);
    throw std::runtime_error ("no factory preset " + std::string (name));
}

/** The same settings: each value within a thousandth of its step (a host's 0..1 scale rounds). */
inline testing::AssertionResult sameSettings (const room::PresetValues& a, const room::PresetValues& b)
{
    for (int i = 0; i < room::numPresetValues; ++i)
        if (std::abs (a[(size_t) i] - b[(size_t) i]) > 1e-3f * room::presetParameter (i).step)
            return testing::AssertionFailure()
                << room::presetIds[(size_t) i] << ": " << a[(size_t) i] << " against " << b[(size_t) i];
    return testing::AssertionSuccess();
}
} // namespace test

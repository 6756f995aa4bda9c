#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
/** One JUCE runtime for the whole run: timers, async updaters and hosting need it. The family's
    settings files go to a folder of the run's own, never the user's. */
class JuceEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        settingsRoot = std::make_unique<juce::TemporaryFile>();
        settingsRoot->getFile().createDirectory();
        setenv ("XDG_CONFIG_HOME", settingsRoot->getFile().getFullPathName().toRawUTF8(), 1);
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juce.reset();
        settingsRoot->getFile().deleteRecursively();
    }

private:
    std::unique_ptr<juce::TemporaryFile> settingsRoot;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
    return RUN_ALL_TESTS();
}

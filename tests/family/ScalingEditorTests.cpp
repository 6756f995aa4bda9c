/*
 * These tests open the editor that wraps a panel and check its size, its scaling and what it
 * remembers. The frame is laid out once in base coordinates, and a resize of the window changes
 * just the transform on the content. The scale is read from the settings on opening and can be
 * read back there after closing. As that setting outlives a test, each one stores its own value
 * before it opens an editor.
 */
#include "family/ScalingEditor.h"
#include "family/Settings.h"

#include "support/FakeIoHost.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for a product's panel. Its size is what the editor works out its base size from.
std::unique_ptr<juce::Component> panelOf (int width, int height)
{
    auto panel = std::make_unique<juce::Component>();
    panel->setSize (width, height);
    return panel;
}

// Deleted as a host wrapper does: the processor hears of it first.
struct OpenEditor
{
    // The processor is held by reference and must outlive this object, so the tests declare it
    // first.
    OpenEditor (juce::AudioProcessor& p, std::unique_ptr<juce::Component> body)
        : processor (p)
        , editor (std::make_unique<family::ScalingEditor> (p, std::move (body)))
    {
    }
    ~OpenEditor() { close(); }
    // Can be called early, to look at what closing has stored. The destructor's second call then
    // finds a null editor and does nothing.
    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::AudioProcessor& processor;
    std::unique_ptr<family::ScalingEditor> editor;
};
} // namespace

TEST (ScalingEditor, FramesThePanelWithMetersAndStripAndOpensAtTheStoredScale)
{
    family::storeScale (1.5);
    test::FakeIoHost processor;
    auto panel = panelOf (800, 540);
    // Taken before the move, since the editor owns the panel afterwards.
    auto* body = panel.get();
    OpenEditor open (processor, std::move (panel));
    auto& editor = *open.editor;

    // 800 for the panel and 64 for a meter on each side. The height is 540 plus 78 for the strip.
    EXPECT_EQ (editor.getBaseWidth(), 928);
    EXPECT_EQ (editor.getBaseHeight(), 618);
    // 928 * 1.5 = 1392, and 618 * 1.5 = 927 below.
    EXPECT_EQ (editor.getWidth(), 1392);
    EXPECT_EQ (editor.getHeight(), 927);

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are 0.7 and 2.5 times the base size, with fractions cut off: 928 * 0.7 = 649.6
    // gives 649, and 618 * 0.7 = 432.6 gives 432.
    EXPECT_EQ (constrainer->getMinimumWidth(), 649);
    EXPECT_EQ (constrainer->getMinimumHeight(), 432);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2320);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1545);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 928.0 / 618.0);
    EXPECT_TRUE (editor.isResizable());

    auto& content = editor.getContent();
    EXPECT_EQ (body->getBounds(), juce::Rectangle<int> (64, 0, 800, 540));
    std::vector<juce::Rectangle<int>> frame;
    for (auto* child : content.getChildren())
        if (child != body && child != &editor.getFocusRing()) // the ring draws nothing until a key is used
            frame.push_back (child->getBounds());
    // Listed in child order: the strip along the bottom, then the left and the right meter.
    EXPECT_EQ (
        frame, (std::vector<juce::Rectangle<int>> { { 0, 540, 928, 78 }, { 0, 0, 64, 540 }, { 864, 0, 64, 540 } }));
}

TEST (ScalingEditor, DrawsAndHearsAtOneScaleAndRemembersIt)
{
    family::storeScale (1.0);
    test::FakeIoHost processor;
    auto panel = panelOf (800, 540);
    auto* body = panel.get();
    OpenEditor open (processor, std::move (panel));
    auto& editor = *open.editor;

    // 1160 / 928 = 1.25. The height 618 * 1.25 = 772.5 is rounded up to 773.
    editor.setSize (1160, 773);
    auto& content = editor.getContent();
    EXPECT_EQ (content.getTransform(), juce::AffineTransform::scale (1.25f));
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 928, 618)) << "children are never laid out again";
    EXPECT_EQ (body->getBounds(), juce::Rectangle<int> (64, 0, 800, 540));

    // A point of the window lands in the panel in base coordinates.
    EXPECT_EQ (body->getLocalPoint (&editor, juce::Point<int> (205, 125)), juce::Point<int> (100, 100));
    // JUCE's getComponentAt finds nothing in a component that is not visible.
    editor.setVisible (true);
    // The window point (205, 125) divided by 1.25 is (164, 100), which is past the 64 wide meter
    // and so on the panel.
    EXPECT_EQ (editor.getComponentAt (205, 125), body);

    open.close();
    EXPECT_DOUBLE_EQ (family::storedScale(), 1.25);
}

TEST (ScalingEditor, AProcessorOutsideTheFamilyGetsJustItsPanel)
{
    family::storeScale (1.0);
    // This processor has no levels or gains to show, so the base size is the panel's own.
    test::PlainProcessor processor;
    OpenEditor open (processor, panelOf (300, 200));
    EXPECT_EQ (open.editor->getWidth(), 300);
    EXPECT_EQ (open.editor->getHeight(), 200);
    // Beside the panel only the focus ring, which draws nothing until a key is used.
    auto& content = open.editor->getContent();
    EXPECT_EQ (content.getNumChildComponents(), 2);
    // JUCE paints later children on top, so index 1 puts the ring in front of the panel.
    EXPECT_EQ (content.getIndexOfChildComponent (&open.editor->getFocusRing()), 1);
}

class StoredScale : public testing::TestWithParam<std::pair<double, double>>
{
};

TEST_P (StoredScale, OutsideTheLimitsIsClamped)
{
    // The first value is what the settings hold, the second the scale the editor must open at.
    const auto [stored, clamped] = GetParam();
    test::FakeIoHost host;
    family::storeScale (stored);
    OpenEditor open (host, panelOf (300, 200));
    EXPECT_EQ (open.editor->getBaseWidth(), 428);
    // The base is 300 + 2 * 64 = 428. A stored 9.0 opens at 2.5 * 428 = 1070, and 0.1 at 0.7 * 428
    // = 299.6, rounded to 300.
    EXPECT_EQ (open.editor->getWidth(), juce::roundToInt (clamped * 428));
}

INSTANTIATE_TEST_SUITE_P (Limits, StoredScale, testing::Values (std::pair { 9.0, 2.5 }, std::pair { 0.1, 0.7 }),
    [] (const auto& row) { return row.param.first > 1.0 ? std::string ("TooLarge") : std::string ("TooSmall"); });

TEST (ScalingEditor, AnEmptyWindowKeepsTheLastScaleAndTheUsersSize)
{
    family::storeScale (1.5);
    test::PlainProcessor processor;
    OpenEditor open (processor, panelOf (300, 200));
    open.editor->setBounds (0, 0, 0, 0); // as a host may before it knows the size
    // A width of 0 would give a scale of 0, and such a transform cannot be inverted to map the
    // mouse back into the panel.
    EXPECT_FALSE (open.editor->getContent().getTransform().isSingularity());
    open.close();
    // Closing while the window is empty must not store a scale worked out from that size.
    EXPECT_EQ (family::storedScale(), 1.5) << "the user's size is not lost";
}

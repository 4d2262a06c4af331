/*
 * Moves a simulated mouse over a FadeinPopupSlider and checks when its value bubble appears, where
 * it sits and how it goes away. Apart from the last test, the setup is a KnobWindow, which puts a
 * half-scale knob in a window and looks the bubble up among the window's children. Entering adds
 * the bubble at alpha 0, and the message loop must then run for the fade to advance. Leaving
 * detaches the bubble at once and fades a snapshot in its place, so the tests check the state
 * right after a mouse call and again after runMessageLoopUntil.
 */
#include "EditorTestSupport.h"

#include "editor/FadeinPopupSlider.h"

using namespace brakmora::test;

namespace
{
constexpr float scale = 0.5f;
const juce::Colour bubbleBody { 57, 55, 48 };
const juce::Colour bubbleText { 215, 203, 171 };

/** A window like the editor: a knob scaled with the design space. */
struct KnobWindow
{
    // Bounds are given in design space, before the transform. The default { 400, 300, 218, 214 }
    // lands on the window at { 200, 150, 109, 107 }, because the scale works from the window's
    // origin and halves the position too.
    explicit KnobWindow (juce::Rectangle<int> knobBounds = { 400, 300, 218, 214 })
    {
        window.setSize (1280, 750);
        window.addAndMakeVisible (knob);
        knob.setBounds (knobBounds);
        knob.setTransform (juce::AffineTransform::scale (scale));
        knob.setRange (-12.0, 12.0, 0.1);
        knob.setTextValueSuffix (" dB");
        knob.setValue (0.0);
        desktop = std::make_unique<DesktopWindow> (window);
    }

    ~KnobWindow()
    {
        // The DesktopWindow goes first, while the window it was built on still has its children.
        desktop.reset();
        window.removeAllChildren();
    }

    /** The bubble, when it is a child of the window. */
    FadeinPopupSlider::NumberPopup* bubble() const
    {
        // Searched afresh on each call, so the result turns null as soon as the bubble is
        // detached. A pointer kept from an earlier call would not show that.
        for (auto* c : window.getChildren())
            if (auto* b = dynamic_cast<FadeinPopupSlider::NumberPopup*> (c))
                return b;
        return nullptr;
    }

    /** Children that are neither the knob nor the bubble: fading snapshots. */
    int snapshots() const
    {
        // Counts by exclusion: any further child a test adds, such as `later` in the first test,
        // would be counted as a snapshot.
        int n = 0;
        for (auto* c : window.getChildren())
            if (c != &knob && c != bubble())
                ++n;
        return n;
    }

    // getLocalArea applies the knob's transform, so the result is in window pixels, the same space
    // as the bubble's bounds and the mouse positions.
    juce::Rectangle<int> knobOnWindow() const { return window.getLocalArea (&knob, knob.getLocalBounds()); }
    juce::Point<float> knobCentre() const { return knobOnWindow().getCentre().toFloat(); }

    // Members are built from top to bottom and destroyed in reverse, so the window outlives the
    // knob, the DesktopWindow and the MouseDriver that are tied to it.
    juce::Component window;
    FadeinPopupSlider knob { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox };
    std::unique_ptr<DesktopWindow> desktop;
    MouseDriver mouse { window };
};
} // namespace

TEST (PopupSlider, BubbleFadesInAtTheKnobsRightInFrontOfEverything)
{
    KnobWindow w;
    juce::Component later; // added after the knob, so above it
    w.window.addAndMakeVisible (later);
    later.setBounds (0, 0, 10, 10);

    EXPECT_EQ (w.bubble(), nullptr);
    w.mouse.move (w.knobCentre());

    auto* bubble = w.bubble();
    ASSERT_NE (bubble, nullptr);
    // JUCE paints children in list order, so the last child is the one in front, here above
    // `later` as well.
    EXPECT_EQ (w.window.getChildren().getLast(), bubble);
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_EQ (bubble->getAlpha(), 0.0f);
    bool clicks = true, childClicks = true;
    bubble->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // Tip at the middle of the knob's right edge; content 10 right of the knob.
    const auto target = w.knobOnWindow();
    // With the default knob the right edge is 309 and the centre row 203, giving { 304, 176, 99,
    // 55 }. The content box starts 15 inside the bubble, so -5 + 15 puts it 10 to the right of the
    // knob.
    EXPECT_EQ (bubble->getBounds(), juce::Rectangle<int> (target.getRight() - 5, target.getCentreY() - 27, 99, 55));

    EXPECT_TRUE (runMessageLoopUntil ([&] { return bubble->getAlpha() == 1.0f; }));
    // The slider's built-in JUCE popup must stay unused, or two values would show at once.
    EXPECT_EQ (w.knob.getCurrentPopupDisplay(), nullptr);
    w.window.removeChildComponent (&later);
}

TEST (PopupSlider, BubbleShowsTheValueTextAndFollowsTheValue)
{
    KnobWindow w;
    w.mouse.move (w.knobCentre());
    auto* bubble = w.bubble();
    ASSERT_NE (bubble, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bubble->getAlpha() == 1.0f; }));

    EXPECT_EQ (w.knob.getTextFromValue (w.knob.getValue()), "0.0 dB");

    const auto before = render (*bubble);
    EXPECT_EQ (before.getPixelAt (18, 27), bubbleBody); // body, left of the centred text

    // The text is drawn in its own colour inside the 69 x 25 content box.
    bool textFound = false;
    // Stops at the first close match. The tolerance of 8 per channel allows for antialiased glyph
    // edges, where few pixels have the pure text colour.
    for (int y = 15; y < 40 && ! textFound; ++y)
        for (int x = 15; x < 84 && ! textFound; ++x)
        {
            const auto c = before.getPixelAt (x, y);
            textFound = std::abs (c.getRed() - bubbleText.getRed()) < 8 && std::abs (c.getGreen() - bubbleText.getGreen()) < 8
                        && std::abs (c.getBlue() - bubbleText.getBlue()) < 8;
        }
    EXPECT_TRUE (textFound);

    // The test runs no message loop between this call and the render, so the bubble has to follow
    // the value without waiting for the slider's asynchronous change message.
    w.knob.setValue (-11.5);
    EXPECT_FALSE (samePixels (render (*bubble), before, bubble->getLocalBounds()));
}

TEST (PopupSlider, LeavingFadesASnapshotAndDetachesTheBubble)
{
    KnobWindow w;
    w.mouse.move (w.knobCentre());
    ASSERT_NE (w.bubble(), nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.bubble()->getAlpha() == 1.0f; }));

    w.mouse.leave();
    EXPECT_EQ (w.bubble(), nullptr);
    EXPECT_EQ (w.snapshots(), 1) << "the fade-out runs on a snapshot";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return w.snapshots() == 0; }));

    // A second exit without an enter changes nothing.
    w.mouse.leave();
    EXPECT_EQ (w.bubble(), nullptr);
    EXPECT_EQ (w.snapshots(), 0);
}

TEST (PopupSlider, ReenteringDuringTheFadeOutStartsAFreshFadeIn)
{
    KnobWindow w;
    w.mouse.move (w.knobCentre());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return w.bubble() != nullptr && w.bubble()->getAlpha() == 1.0f; }));

    w.mouse.leave();
    ASSERT_EQ (w.snapshots(), 1);

    w.mouse.move (w.knobCentre());
    ASSERT_NE (w.bubble(), nullptr);
    // Alpha 0 shows that the new bubble starts from the beginning and does not take over the
    // opacity of the snapshot still fading beside it.
    EXPECT_EQ (w.bubble()->getAlpha(), 0.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return w.bubble()->getAlpha() == 1.0f && w.snapshots() == 0; }));
}

TEST (PopupSlider, DraggingOutsideKeepsTheBubbleUntilRelease)
{
    KnobWindow w;
    const auto centre = w.knobCentre();
    w.mouse.move (centre);
    w.mouse.press (centre);
    const double start = w.knob.getValue();

    // Upwards and out of the knob: the value rises, the bubble stays.
    w.mouse.drag (centre.translated (0.0f, -40.0f));
    w.mouse.drag (centre.translated (0.0f, -200.0f));
    EXPECT_GT (w.knob.getValue(), start);
    EXPECT_NE (w.bubble(), nullptr);
    EXPECT_EQ (w.knob.getCurrentPopupDisplay(), nullptr);

    w.mouse.release (centre.translated (0.0f, -200.0f));
    EXPECT_EQ (w.bubble(), nullptr);
}

TEST (PopupSlider, BubbleStaysRightAndKeepsItsSizeNearTheEdge)
{
    // The knob's right edge is at the window's edge: no room on the right.
    KnobWindow w ({ 2342, 1000, 218, 214 });
    w.mouse.move (w.knobCentre());

    auto* bubble = w.bubble();
    ASSERT_NE (bubble, nullptr);
    const auto target = w.knobOnWindow();
    EXPECT_EQ (target.getRight(), w.window.getWidth());
    EXPECT_EQ (bubble->getBounds(), juce::Rectangle<int> (target.getRight() - 5, target.getCentreY() - 27, 99, 55));
}

TEST (PopupSlider, SliderWithoutParentHostsItsOwnBubble)
{
    FadeinPopupSlider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setSize (100, 100);
    DesktopWindow desktop (knob);
    MouseDriver mouse (knob);

    mouse.move ({ 50.0f, 50.0f });
    // With no text box the slider has no child of its own, so the single child must be the bubble.
    ASSERT_EQ (knob.getNumChildComponents(), 1);
    EXPECT_NE (dynamic_cast<FadeinPopupSlider::NumberPopup*> (knob.getChildComponent (0)), nullptr);

    mouse.leave();
    // Checks types and not the child count, since a fading snapshot may still be among the
    // children.
    for (auto* c : knob.getChildren())
        EXPECT_EQ (dynamic_cast<FadeinPopupSlider::NumberPopup*> (c), nullptr);
}

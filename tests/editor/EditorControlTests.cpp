/*
 * Works the plug-in editor through simulated mouse input and parameter changes, and checks its
 * controls by their state and by comparing their drawing with frames of the embedded images. The
 * fixture supplies the processor, the editor, the mouse and inspect(), which finds controls by
 * name. The order of calls matters: a size ratio is stored before openEditor(), controls are
 * inspected after it, and the mouse is used after showEditor(). The preset tests also work with
 * real files in the preset folder, which they remove again at their end.
 */
#include "EditorFixture.h"

#include "presets/ProcessorPresetManager.h"

#include <BinaryData.h>

#include <limits>
#include <thread>

using namespace brakmora::test;

namespace
{
// One embedded image holding a row of equally sized frames, numbered from 0 to frames - 1.
struct Strip
{
    const char* data;
    int size;
    int frameWidth, frameHeight, frames;

    // The cache hands out a shared image, so repeated calls are cheap, but drawing into the result
    // would alter it for other users.
    juce::Image image() const { return juce::ImageCache::getFromMemory (data, size); }
};

// The key is both the parameter id and the name that inspect().knob() takes. Frame sizes are
// entered by hand and need not follow the resource name: the drive frames are 259 by 263.
const std::map<juce::String, Strip> knobStrips {
    { "driveKnob", { BinaryData::Drive_Knob_271_268_png, BinaryData::Drive_Knob_271_268_pngSize, 259, 263, 64 } },
    { "boostKnob", { BinaryData::Boost_Knob_424x451_png, BinaryData::Boost_Knob_424x451_pngSize, 424, 451, 5 } },
    { "drymixKnob", { BinaryData::Mix_Knob_219x203_png, BinaryData::Mix_Knob_219x203_pngSize, 219, 203, 64 } },
    { "intrimKnob", { BinaryData::InpAdj_Knob_218x214_png, BinaryData::InpAdj_Knob_218x214_pngSize, 218, 214, 64 } },
    { "outtrimKnob", { BinaryData::OutAdj_Knob_216x217_png, BinaryData::OutAdj_Knob_216x217_pngSize, 216, 217, 64 } },
    { "lpKnob", { BinaryData::Lp_Knob_176x174_png, BinaryData::Lp_Knob_176x174_pngSize, 176, 174, 64 } },
    { "hpKnob", { BinaryData::Hp_Knob_190x181_png, BinaryData::Hp_Knob_190x181_pngSize, 190, 181, 64 } },
};

const Strip vuStrip { BinaryData::VU_51x403_png, BinaryData::VU_51x403_pngSize, 51, 403, 60 };

/** Mean difference per channel between two images of one size. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // The loops run over the size of a and read b at the same places. The result runs from 0 for
    // identical images to 255.
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue())
                   + std::abs (p.getAlpha() - q.getAlpha());
        }
    // Four channels per pixel: one channel off by 8 in an image of 2 by 1 pixels gives 8 / (4 * 2
    // * 1) = 1.
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

/** Counts the click messages of a button; each one runs its onClick once. */
struct ClickCounter : juce::Button::Listener
{
    // Registered for the counter's whole life, so the button has to outlive the counter.
    explicit ClickCounter (juce::Button& b) : button (b) { button.addListener (this); }
    ~ClickCounter() override { button.removeListener (this); }
    void buttonClicked (juce::Button*) override { ++clicks; }

    juce::Button& button;
    int clicks = 0;
};
} // namespace

using EditorControls = EditorTest;

TEST_F (EditorControls, KnobsShowTheFrameOfTheirParameter)
{
    struct Case
    {
        const char* knob;
        float value;
        int frame;
    };

    // The expected frames are the position in the range times 63, rounded up: 50 of 100 gives 31.5
    // and so frame 32, and 0.1 of 100 gives 0.063 and so frame 1. "Boost" has one frame per step.
    const Case cases[] = {
        { "driveKnob", 0.1f, 0 },   { "driveKnob", 1.0f, 63 },  { "drymixKnob", 0.1f, 1 },  { "drymixKnob", 50.0f, 32 },
        { "intrimKnob", 0.0f, 32 }, { "intrimKnob", 12.0f, 63 }, { "outtrimKnob", -12.0f, 0 }, { "lpKnob", 20000.0f, 63 },
        { "hpKnob", 20.0f, 0 },     { "boostKnob", 0.0f, 0 },    { "boostKnob", 1.0f, 1 },   { "boostKnob", 2.0f, 2 },
        { "boostKnob", 3.0f, 3 },   { "boostKnob", 4.0f, 4 },
    };

    openEditor();

    for (const auto& c : cases)
    {
        setParameter (*processor, c.knob, c.value); // as host automation does
        auto& knob = inspect().knob (c.knob);
        const auto& strip = knobStrips.at (c.knob);

        // The test stops on a wrong size, because a knob drawn at another size could not match a
        // frame pixel by pixel.
        ASSERT_EQ (knob.getWidth(), strip.frameWidth);
        ASSERT_EQ (knob.getHeight(), strip.frameHeight);
        // The float is widened rather than written as a double, since 0.1f and 0.1 are different
        // numbers and the comparison is exact.
        EXPECT_EQ (knob.getValue(), static_cast<double> (c.value)) << c.knob;
        EXPECT_EQ (matchingFrame (render (knob), strip.image(), strip.frameWidth, strip.frameHeight, strip.frames), c.frame)
            << c.knob << " at " << c.value;
    }
}

TEST_F (EditorControls, SwitchesShowUpperFrameOnAndLowerFrameOff)
{
    // The member names the button for inspect() and the parameter is the host's id; the two differ
    // for the power switch.
    struct Case
    {
        const char* member;
        const char* parameter;
        const char* data;
        int size;
    };

    const Case cases[] = {
        { "linkOnOfFButton", "linkOnOfFButton", BinaryData::AutoGain_128x124_png, BinaryData::AutoGain_128x124_pngSize },
        { "ultraXButton", "ultraXButton", BinaryData::UltraX_135x175_png, BinaryData::UltraX_135x175_pngSize },
        { "powerButton", "poweRButton", BinaryData::Power_192x175_png, BinaryData::Power_192x175_pngSize },
    };

    openEditor();

    for (const auto& c : cases)
    {
        auto& button = inspect().toggle (c.member);
        const auto image = juce::ImageCache::getFromMemory (c.data, c.size);
        const int frameHeight = image.getHeight() / 2;
        // Both halves are scaled to the button's size, so that they can be compared with its
        // drawing pixel by pixel.
        const auto upper = image.getClippedImage ({ 0, 0, image.getWidth(), frameHeight }).rescaled (button.getWidth(), button.getHeight());
        const auto lower = image.getClippedImage ({ 0, frameHeight, image.getWidth(), frameHeight }).rescaled (button.getWidth(), button.getHeight());

        // On, off, on: whichever state the switch opens in, it has to change in both directions.
        for (const bool on : { true, false, true })
        {
            setParameter (*processor, c.parameter, on ? 1.0f : 0.0f);
            EXPECT_EQ (button.getToggleState(), on) << c.member;

            const auto shown = render (button);
            const double toUpper = meanDifference (shown, upper), toLower = meanDifference (shown, lower);
            // Scaling may blur the drawing and the reference differently, so the test asks only
            // which half is nearer, not for equality.
            EXPECT_LT (on ? toUpper : toLower, on ? toLower : toUpper) << c.member << (on ? " on" : " off");

            // Drawn at its own size the frame is an exact copy.
            if (image.getWidth() == button.getWidth() && frameHeight == button.getHeight())
            {
                EXPECT_TRUE (samePixels (shown, image, { 0, on ? 0 : frameHeight, image.getWidth(), frameHeight })) << c.member;
            }
        }
    }
}

TEST_F (EditorControls, MetersShowTheFrameOfTheirLevel)
{
    struct Case
    {
        float level;
        int frame; // -1: nothing drawn
    };

    // The expected frames are the level times 60, plus 1, held to 59: 0.5 gives 30 + 1 = 31, while
    // 1.0 would give 61 and stays at 59. Infinity is held the same way, but NaN has no frame.
    const Case cases[] = {
        { 0.0f, 1 },   { 0.5f, 31 }, { 0.9f, 55 },
        { 58.0f / 60.0f, 59 }, { 1.0f, 59 }, { std::numeric_limits<float>::infinity(), 59 },
        { std::numeric_limits<float>::quiet_NaN(), -1 },
    };

    openEditor();
    const auto strip = vuStrip.image();
    auto& left = inspect().meter (false);
    auto& right = inspect().meter (true);
    ASSERT_EQ (left.getWidth(), vuStrip.frameWidth);
    ASSERT_EQ (left.getHeight(), vuStrip.frameHeight);
    EXPECT_TRUE (left.isTimerRunning());
    // In milliseconds, so about 30 updates a second.
    EXPECT_EQ (left.getTimerInterval(), 33);

    for (const auto& c : cases)
    {
        processor->meterLevelLeft = c.level;
        // The right level stays put while the left one changes, so a meter that reads the wrong
        // channel is noticed. It gives 0.25 * 60 + 1 = frame 16.
        processor->meterLevelRight = 0.25f;

        const auto shown = render (left);
        if (c.frame < 0)
        {
            EXPECT_TRUE (fullyTransparent (shown)) << "level " << c.level;
        }
        else
        {
            EXPECT_EQ (matchingFrame (shown, strip, vuStrip.frameWidth, vuStrip.frameHeight, vuStrip.frames), c.frame) << "level " << c.level;
        }

        EXPECT_EQ (matchingFrame (render (right), strip, vuStrip.frameWidth, vuStrip.frameHeight, vuStrip.frames), 16);
    }
}

TEST_F (EditorControls, OpeningWithUltraModeOffRestartsTheSwitchSequenceOnce)
{
    ASSERT_EQ (processor->modelSwitchCountdown.load(), 0);
    openEditor(); // "Ultra Mode" defaults to on
    EXPECT_TRUE (inspect().toggle ("ultraXButton").getToggleState());
    EXPECT_EQ (processor->modelSwitchCountdown.load(), 0);
    // Closed before the parameter changes, so no open switch can react to it and the next editor
    // starts with the value already off.
    closeEditor();

    setParameter (*processor, "ultraXButton", 0.0f);
    openEditor();
    EXPECT_FALSE (inspect().toggle ("ultraXButton").getToggleState());
    EXPECT_EQ (processor->modelSwitchCountdown.load(), 12);
}

TEST_F (EditorControls, UltraModeStoresTwelveOncePerRealChange)
{
    openEditor();
    showEditor();
    auto& ultra = inspect().toggle ("ultraXButton");
    // Counts apart from the stored 12, which would look the same if the handler ran twice.
    ClickCounter handlerRuns (ultra);
    const auto centre = centreOf (ultra);

    // Two clicks: two flips, two stores.
    for (const float expected : { 0.0f, 1.0f })
    {
        // Cleared in each pass, so the 12 below has to come from this click and not from the one
        // before.
        processor->modelSwitchCountdown = 0;
        mouse->click (centre);
        mouse->leave();
        EXPECT_EQ (parameterValue (*processor, "ultraXButton"), expected);
        EXPECT_EQ (processor->modelSwitchCountdown.load(), 12);
    }
    // A higher count would mean that a flip came back from the parameter as a further click.
    EXPECT_EQ (handlerRuns.clicks, 2);

    // Automation that repeats the value it has stores nothing.
    processor->modelSwitchCountdown = 0;
    // The second click left the parameter at 1, so this sets nothing new.
    setParameter (*processor, "ultraXButton", 1.0f);
    EXPECT_EQ (processor->modelSwitchCountdown.load(), 0);
    EXPECT_EQ (handlerRuns.clicks, 2);

    // Automation from the host's thread reaches the switch on the message thread.
    std::thread host ([this] { setParameter (*processor, "ultraXButton", 0.0f); });
    // The join blocks the message thread, so the parameter change has to finish without it. The
    // switch can follow once the loop below runs.
    host.join();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! ultra.getToggleState(); }));
    EXPECT_EQ (processor->modelSwitchCountdown.load(), 12);
    // The change from the host counts as a click too, although the mouse did nothing.
    EXPECT_EQ (handlerRuns.clicks, 3);
}

TEST_F (EditorControls, OtherSwitchesFlipOnlyTheirOwnParameter)
{
    openEditor();
    showEditor();

    for (const auto& [member, parameter] : { std::pair { "linkOnOfFButton", "linkOnOfFButton" }, std::pair { "powerButton", "poweRButton" } })
    {
        processor->modelSwitchCountdown = 0;
        // Read first, so the test holds for either starting state: 1 - before turns 0 into 1 and 1
        // into 0.
        const float before = parameterValue (*processor, parameter);
        const float ultraBefore = parameterValue (*processor, "ultraXButton");

        mouse->click (centreOf (inspect().toggle (member)));
        mouse->leave();

        EXPECT_EQ (parameterValue (*processor, parameter), 1.0f - before) << member;
        EXPECT_EQ (parameterValue (*processor, "ultraXButton"), ultraBefore) << member;
        // Still the zero stored above: these switches must not restart the model switch sequence.
        EXPECT_EQ (processor->modelSwitchCountdown.load(), 0) << member;
    }
}

TEST_F (EditorControls, DoubleClickSetsEachKnobsDefault)
{
    struct Case
    {
        const char* knob;
        float moved, defaultValue;
    };

    // Each moved value differs from its default, so the double click has something to undo. The
    // defaults are repeated here by hand, so an unintended change in the parameter table fails the
    // test.
    const Case cases[] = {
        { "driveKnob", 0.8f, 0.3f },     { "boostKnob", 3.0f, 0.0f },   { "intrimKnob", 5.0f, 0.0f }, { "outtrimKnob", -4.0f, 0.0f },
        { "drymixKnob", 20.0f, 100.0f }, { "lpKnob", 5000.0f, 20000.0f }, { "hpKnob", 300.0f, 20.0f },
    };

    storeSizeRatio ("0.5");
    openEditor();
    showEditor();

    for (const auto& c : cases)
    {
        setParameter (*processor, c.knob, c.moved);
        mouse->doubleClick (centreOf (inspect().knob (c.knob)));
        mouse->leave();
        // Compared with a small tolerance, because the value passes through the normalised range
        // of 0 to 1 and back.
        EXPECT_FLOAT_EQ (parameterValue (*processor, c.knob), c.defaultValue) << c.knob;
    }
}

TEST_F (EditorControls, ValueTextIsTheParametersTextWithTheKnobsSuffix)
{
    openEditor();
    // The parameter writes the number with one decimal, as its step of 0.1 has, and the knob adds
    // the unit. The parameter's own label could not supply it, as that is the id.
    const std::pair<const char*, const char*> cases[] = {
        { "intrimKnob", "0.0 dB" }, { "outtrimKnob", "0.0 dB" }, { "drymixKnob", "100.0 %" },
        { "lpKnob", "20000.0 Hz" }, { "hpKnob", "20.0 Hz" },
    };

    for (const auto& [name, text] : cases)
    {
        auto& knob = inspect().knob (name);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), text) << name;
        EXPECT_NE (dynamic_cast<FadeinPopupSlider*> (&knob), nullptr) << name;
    }

    // These two knobs have neither the popup nor a unit.
    for (const char* plain : { "driveKnob", "boostKnob" })
    {
        auto& knob = inspect().knob (plain);
        EXPECT_EQ (dynamic_cast<FadeinPopupSlider*> (&knob), nullptr) << plain;
        EXPECT_EQ (knob.getName(), plain);
        EXPECT_EQ (knob.getTextValueSuffix(), "") << plain;
    }
}

TEST_F (EditorControls, HoveringAKnobShowsItsBubbleInFrontOfTheEditor)
{
    storeSizeRatio ("0.5");
    openEditor();
    showEditor();
    auto& knob = inspect().knob ("intrimKnob");
    // Converted to the editor's coordinates, because the bubble is a child of the editor and not
    // of the knob.
    const auto target = editor->getLocalArea (&knob, knob.getLocalBounds());

    mouse->move (centreOf (knob));

    // In front of every control; only the always-on-top corner resizer lies above.
    const int count = editor->getNumChildComponents();
    // Children are listed from back to front: the resizer is last and the bubble just before it.
    auto* bubble = dynamic_cast<FadeinPopupSlider::NumberPopup*> (editor->getChildComponent (count - 2));
    ASSERT_NE (bubble, nullptr);
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (editor->getChildComponent (count - 1)), nullptr);
    // The bubble overlaps the knob's right edge by 5 pixels and is centred on its height. For a
    // right edge at 200 and a centre at 100 it starts at 195, 73, and half of its 55 rows end at
    // about 100.
    EXPECT_EQ (bubble->getBounds(), juce::Rectangle<int> (target.getRight() - 5, target.getCentreY() - 27, 99, 55));

    mouse->leave();
    // Looks at all children, since the bubble's old index says nothing once the order has changed.
    for (auto* c : editor->getChildren())
        EXPECT_EQ (dynamic_cast<FadeinPopupSlider::NumberPopup*> (c), nullptr);
}

TEST_F (EditorControls, ButtonsAndKnobsHaveTheirLooksCursorsAndImages)
{
    openEditor();
    for (const char* name : { "saveButton", "deleteButton", "previousPresetButton", "nextPresetButton" })
    {
        auto& button = inspect().button (name);
        EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << name;
        EXPECT_EQ (button.buttonImage.getWidth(), 60) << name;
        EXPECT_EQ (button.buttonImage.getHeight(), 120) << name;
        // An empty std::function equals nullptr, so this fails for a button that has no action
        // attached.
        EXPECT_NE (button.onClick, nullptr) << name;
    }
    EXPECT_EQ (inspect().button ("saveButton").getName(), "Save Button");
    EXPECT_EQ (inspect().button ("nextPresetButton").getName(), "Next Preset Button");
    // The looks are told apart by their type; a control left with another look makes the cast give
    // null.
    EXPECT_NE (dynamic_cast<PresetLookAndFeel*> (&inspect().presetBox().getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<CustomLookAndFeel2A*> (&inspect().knob ("driveKnob").getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<CustomLookAndFeelBOOST*> (&inspect().knob ("boostKnob").getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<CustomLookAndFeel2G*> (&inspect().knob ("hpKnob").getLookAndFeel()), nullptr);
}

TEST_F (EditorControls, PresetButtonsStepAndDeleteThroughThePresetBox)
{
    // A second preset beside "Default", written as the manager writes them:
    // the state blob. Listed sorted, it comes first.
    const auto folder = CorvaneAudioProcessor::getPresetFolder();
    const auto other = folder.getChildFile ("Bright.rcp");
    // The dry mix tells the two presets apart: 40 in "Bright" and 100 in "Default".
    setParameter (*processor, "drymixKnob", 40.0f);
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    ASSERT_TRUE (other.replaceWithData (blob.getData(), blob.getSize()));
    // Back to the default, so the later change to 40 can only come from loading the preset.
    setParameter (*processor, "drymixKnob", 100.0f);

    openEditor();
    showEditor();
    auto& box = inspect().presetBox();
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getText(), "Default");

    // "Default" is the last of the two entries, so the next one wraps round to "Bright".
    mouse->click (centreOf (inspect().button ("nextPresetButton")));
    mouse->leave();
    // Waits for the value, as the preset need not be loaded by the time the click returns.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return parameterValue (*processor, "drymixKnob") == 40.0f; }));
    EXPECT_EQ (box.getText(), "Bright");

    // Wraps the other way, from the first entry to the last.
    mouse->click (centreOf (inspect().button ("previousPresetButton")));
    mouse->leave();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return parameterValue (*processor, "drymixKnob") == 100.0f; }));
    EXPECT_EQ (box.getText(), "Default");

    // Selects "Bright" again, because the delete button acts on the preset shown in the box.
    mouse->click (centreOf (inspect().button ("previousPresetButton")));
    mouse->leave();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return box.getText() == "Bright"; }));

    mouse->click (centreOf (inspect().button ("deleteButton")));
    mouse->leave();
    EXPECT_FALSE (other.exists());
    EXPECT_EQ (box.getNumItems(), 1);

    // Clears up if the delete button failed; deleting a missing file does nothing.
    other.deleteFile();
}

TEST_F (EditorControls, SaveButtonSavesThroughTheSaveDialog)
{
    // Answers the save dialog with a file in the preset folder.
    struct AnsweredDialogs : PresetFileDialogs
    {
        juce::File chooseFileToSave (const Request&) override
        {
            ++asked;
            return CorvaneAudioProcessor::getPresetFolder().getChildFile ("Saved.rcp");
        }

        // The preset manager takes ownership of the dialogs, so the count is kept in the test,
        // where it can be read afterwards.
        int& asked;
        explicit AnsweredDialogs (int& counter) : asked (counter) {}
    };

    int asked = 0;
    processor->getPresetManager().setFileDialogs (std::make_unique<AnsweredDialogs> (asked));
    const auto saved = CorvaneAudioProcessor::getPresetFolder().getChildFile ("Saved.rcp");
    // A file left by an earlier run would make the check for the saved file pass without a save.
    saved.deleteFile();

    openEditor();
    showEditor();
    mouse->click (centreOf (inspect().button ("saveButton")));
    mouse->leave();

    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (inspect().presetBox().getText(), "Saved");

    saved.deleteFile();
}

TEST_F (EditorControls, NonFiniteValuesNeverReachTheControls)
{
    // The same settings twice: one processor also loads a state that says
    // NaN or an infinity for four of them (so keeps them), and later gets
    // such values from a host's automation while its editor is open. Both
    // editors draw the same pixels.
    auto clean = makeProcessor();
    // All four values differ from their defaults, so a control that fell back to its default would
    // be noticed.
    for (auto* p : { processor.get(), clean.get() })
    {
        setParameter (*p, "driveKnob", 0.55f);
        setParameter (*p, "boostKnob", 3.0f);
        setParameter (*p, "hpKnob", 260.0f);
        setParameter (*p, "linkOnOfFButton", 1.0f);
    }

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    // A ValueTree is a handle to shared data, so setting a property on a child found below changes
    // this tree itself.
    auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    const std::pair<const char*, double> bad[] = {
        { "driveKnob", std::numeric_limits<double>::quiet_NaN() }, { "boostKnob", std::numeric_limits<double>::infinity() },
        { "hpKnob", -std::numeric_limits<double>::infinity() },    { "linkOnOfFButton", std::numeric_limits<double>::quiet_NaN() },
    };
    for (const auto& [id, value] : bad)
        tree.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
    blob.reset();
    {
        // The inner scope ends the stream before the block's size is used, since the stream sets
        // the final size when it is destroyed.
        juce::MemoryOutputStream out (blob, false);
        tree.writeToStream (out);
    }
    processor->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    storeSizeRatio ("0.5");
    openEditor();
    showEditor();
    // This editor is made without the fixture, so the test owns it and has to take it down itself.
    std::unique_ptr<CorvaneAudioProcessorEditor> cleanEditor (dynamic_cast<CorvaneAudioProcessorEditor*> (clean->createEditorIfNeeded()));
    ASSERT_NE (cleanEditor, nullptr);

    const auto check = [&] (const char* when)
    {
        // Long enough for any asynchronous update to arrive.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        // Drive at 0.55 is (0.55 - 0.1) / 0.9 = 0.5 of its range and high pass at 260 is 240 / 480
        // = 0.5; half of 63 rounds up to frame 32.
        const std::pair<const char*, int> frames[] = { { "driveKnob", 32 }, { "boostKnob", 3 }, { "hpKnob", 32 } };
        for (const auto& [name, frame] : frames)
        {
            auto& knob = inspect().knob (name);
            const auto& strip = knobStrips.at (name);
            // Compared with the second processor rather than with constants, so both values have
            // had the same rounding to the parameter's step.
            EXPECT_EQ (knob.getValue(), static_cast<double> (parameterValue (*clean, name))) << name << " " << when;
            EXPECT_EQ (matchingFrame (render (knob), strip.image(), strip.frameWidth, strip.frameHeight, strip.frames), frame)
                << name << " " << when;
        }
        EXPECT_TRUE (inspect().toggle ("linkOnOfFButton").getToggleState()) << when;

        const auto shown = render (*editor);
        // Compares the whole window, so a control without a check of its own is covered too.
        EXPECT_TRUE (samePixels (shown, render (*cleanEditor), shown.getBounds())) << when;
    };

    check ("after loading");

    // Automation from the message thread and from the host's own thread.
    parameter (*processor, "driveKnob").setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    parameter (*processor, "linkOnOfFButton").setValueNotifyingHost (-std::numeric_limits<float>::infinity());
    std::thread host ([this]
    {
        // These are normalised values, which reach the parameter before any conversion to its
        // range could limit them.
        parameter (*processor, "boostKnob").setValueNotifyingHost (std::numeric_limits<float>::infinity());
        parameter (*processor, "hpKnob").setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    });
    // Joined first, so that everything the host thread has sent is waiting when check() runs the
    // message loop.
    host.join();
    check ("after automation");

    // The processor has to forget its active editor before that editor is destroyed, or it would
    // keep a pointer to a deleted object.
    clean->editorBeingDeleted (cleanEditor.get());
    cleanEditor.reset();
}

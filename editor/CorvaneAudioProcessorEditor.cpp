/*
 * Builds the plug-in window, ties its controls to the processor's parameters and scales everything
 * as one picture. The constructor creates the children first, then the attachments that refer to
 * them, and finally sets the window size from the stored ratio. That last call leads into resized,
 * which needs every knob to exist and the settings options to be in place. Preset buttons only
 * forward to the preset box, while the ultraXButton handler writes a countdown straight into the
 * processor. Looks are not owned by the components that use them, so the destructor detaches them
 * before members are destroyed.
 */
#include "CorvaneAudioProcessorEditor.h"

#include "EditorSettings.h"

#include <BinaryData.h>

namespace
{
// The design space: every child keeps these bounds, the window scales them.
namespace bounds
{
// The knob's size equals the frame size in its look, here the 259 x 263 of CustomLookAndFeel2A;
// the intrim and drymix knobs match theirs in the same way.
const juce::Rectangle<int> driveKnob { 1149, 512, 259, 263 };
const juce::Rectangle<int> boostKnob { 1075, 934, 424, 451 };
const juce::Rectangle<int> intrimKnob { 2040, 339, 218, 214 };
const juce::Rectangle<int> outtrimKnob { 2044, 695, 216, 217 };
const juce::Rectangle<int> drymixKnob { 2043, 1055, 219, 203 };
const juce::Rectangle<int> lpKnob { 748, 1137, 176, 174 };
const juce::Rectangle<int> hpKnob { 736, 937, 190, 181 };
const juce::Rectangle<int> presetBox { 954, 20, 500, 110 };
const juce::Rectangle<int> saveButton { 1657, 39, 70, 140 };
const juce::Rectangle<int> deleteButton { 1729, 39, 70, 140 };
const juce::Rectangle<int> previousPresetButton { 1491, 39, 70, 140 };
const juce::Rectangle<int> nextPresetButton { 1546, 39, 70, 140 };
const juce::Rectangle<int> linkOnOfFButton { 1220, 273, 128, 124 };
const juce::Rectangle<int> ultraXButton { 1571, 1201, 135, 131 };
const juce::Rectangle<int> powerButton { 254, 1174, 128, 116 };
const juce::Rectangle<int> vuMeterLeft { 775, 340, 51, 403 };
const juce::Rectangle<int> vuMeterRight { 854, 340, 51, 403 };
} // namespace bounds

// The background's right and bottom edges are never shown.
const juce::Rectangle<int> backgroundSource { 0, 0, 2548, 1476 };

constexpr double fixedAspectRatio = 1.7066666666666668; // 2560 / 1500
// A quarter of the design size on both axes, so the smallest window has the fixed aspect too: 640
// / 375 = 1.7067.
constexpr int minimumWidth = 640, minimumHeight = 375;
constexpr int maximumWidth = CorvaneAudioProcessorEditor::designWidth;
constexpr int maximumHeight = CorvaneAudioProcessorEditor::designHeight;

constexpr std::size_t vuFrames = 60;
constexpr float vuOpacity = 1.0f;

// Restarts the processor's model-switch sequence (fade out, swap, fade in).
constexpr int fullSwitchSequence = 12;

const juce::String decibelSuffix { " dB" };
const juce::String percentSuffix { " %" };
const juce::String hertzSuffix { " Hz" };
} // namespace

// The meters receive the addresses of the processor's level values and the preset box its preset
// manager, so the processor must outlive the editor.
CorvaneAudioProcessorEditor::CorvaneAudioProcessorEditor (CorvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      backgroundImage (juce::ImageCache::getFromMemory (BinaryData::MorduBack_png, BinaryData::MorduBack_pngSize)),
      pluginProcessor (p),
      presetBox (p.getPresetManager()),
      saveButton ("Save Button"),
      deleteButton ("Delete Button"),
      previousPresetButton ("Previous Preset Button"),
      nextPresetButton ("Next Preset Button"),
      linkOnOfFButton ("linkOnOfFButton"),
      ultraXButton ("ultraXButton"),
      powerButton ("powerButton"),
      vuMeterLeft (&p.meterLevelLeft, vuOpacity),
      vuMeterRight (&p.meterLevelRight, vuOpacity)
{
    // Decoded once and shared by both meters.
    const auto vuStrip = juce::ImageCache::getFromMemory (BinaryData::VU_51x403_png, BinaryData::VU_51x403_pngSize);

    // An empty second argument selects the slider with the value bubble, and an empty last one
    // leaves the value without a unit.
    addKnob (driveKnob, "driveKnob", driveKnobLook, {});
    addKnob (intrimKnob, {}, intrimKnobLook, decibelSuffix);
    addKnob (outtrimKnob, {}, outtrimKnobLook, decibelSuffix);
    addKnob (drymixKnob, {}, drymixKnobLook, percentSuffix);
    addKnob (lpKnob, {}, lpKnobLook, hertzSuffix);
    addKnob (hpKnob, {}, hpKnobLook, hertzSuffix);
    addKnob (boostKnob, "boostKnob", boostKnobLook, {});

    addAndMakeVisible (presetBox);
    presetBox.setLookAndFeel (&presetLook);

    addPresetButton (saveButton, BinaryData::Save_60x60_png, BinaryData::Save_60x60_pngSize, [this] { presetBox.savePreset(); });
    addPresetButton (deleteButton, BinaryData::Delete_60x60_png, BinaryData::Delete_60x60_pngSize, [this] { presetBox.deletePreset(); });
    addPresetButton (previousPresetButton, BinaryData::LeftPreset_60x60_png, BinaryData::LeftPreset_60x60_pngSize,
                     [this] { presetBox.previousPreset(); });
    addPresetButton (nextPresetButton, BinaryData::RightPreset_60x60_png, BinaryData::RightPreset_60x60_pngSize,
                     [this] { presetBox.nextPreset(); });

    vuMeterLeft.setImage (vuStrip, vuFrames);
    addAndMakeVisible (vuMeterLeft);
    vuMeterRight.setImage (vuStrip, vuFrames);
    addAndMakeVisible (vuMeterRight);

    // Switched on before any handler or attachment exists, so only the switch
    // changes; the attachments below then set each to its parameter.
    addSwitch (linkOnOfFButton, BinaryData::AutoGain_128x124_png, BinaryData::AutoGain_128x124_pngSize);
    addSwitch (ultraXButton, BinaryData::UltraX_135x175_png, BinaryData::UltraX_135x175_pngSize);
    // A click during a running sequence writes 12 again, so it starts over from the fade out.
    ultraXButton.onClick = [this] { pluginProcessor.modelSwitchCountdown.store (fullSwitchSequence); };
    addSwitch (powerButton, BinaryData::Power_192x175_png, BinaryData::Power_192x175_pngSize);

    // Opening with "Ultra Mode" off turns ultraXButton off here, which runs its
    // onClick once: the processor restarts its switch sequence.
    auto& state = pluginProcessor.getValueTreeState();
    // The result is dereferenced at once, so each id must match a parameter exactly, including the
    // odd capitals in linkOnOfFButton and poweRButton.
    const auto parameter = [&state] (const char* id) -> juce::RangedAudioParameter& { return *state.getParameter (id); };
    linkOnOfFButtonAttachment = std::make_unique<SwitchAttachment> (parameter ("linkOnOfFButton"), linkOnOfFButton);
    ultraXButtonAttachment = std::make_unique<SwitchAttachment> (parameter ("ultraXButton"), ultraXButton);
    poweRButtonAttachment = std::make_unique<SwitchAttachment> (parameter ("poweRButton"), powerButton);
    // The attachments take references to the sliders, so these lines must follow the addKnob calls
    // that create them.
    driveKnobAttachment = std::make_unique<KnobAttachment> (parameter ("driveKnob"), *driveKnob);
    boostKnobAttachment = std::make_unique<KnobAttachment> (parameter ("boostKnob"), *boostKnob);
    intrimKnobAttachment = std::make_unique<KnobAttachment> (parameter ("intrimKnob"), *intrimKnob);
    outtrimKnobAttachment = std::make_unique<KnobAttachment> (parameter ("outtrimKnob"), *outtrimKnob);
    drymixKnobAttachment = std::make_unique<KnobAttachment> (parameter ("drymixKnob"), *drymixKnob);
    lpKnobAttachment = std::make_unique<KnobAttachment> (parameter ("lpKnob"), *lpKnob);
    hpKnobAttachment = std::make_unique<KnobAttachment> (parameter ("hpKnob"), *hpKnob);

    // Must precede the first getCommonSettings call, which opens the file that these options
    // describe; resized makes such a call as well.
    appProperties.setStorageParameters (EditorSettings::makeOptions());

    if (auto* constrainer = getConstrainer())
    {
        // Width and height are tied while the user drags: a window 1280 wide is 750 high. This
        // lets resized derive the scale from the width alone.
        constrainer->setFixedAspectRatio (fixedAspectRatio);
        constrainer->setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    }

    // Read before setSize, because resized overwrites the stored ratio. A ratio of 0.5 opens the
    // window at 1280 x 750, and resized then stores 1280 / 2560 = 0.5 again. Without settings the
    // default ratio applies. The argument true accepts the user's settings when the common ones
    // are read-only.
    auto* settings = appProperties.getCommonSettings (true);
    const double ratio = settings != nullptr ? EditorSettings::readSizeRatio (*settings) : EditorSettings::defaultSizeRatio;

    setResizable (true, true);

    // From 0 x 0, so this lays out the children and stores the ratio.
    setSize (static_cast<int> (static_cast<double> (designWidth) * ratio),
             static_cast<int> (static_cast<double> (designHeight) * ratio));
}

// The body runs while all members still exist. The preset box needs this most: presetLook is
// declared after it and is therefore destroyed first, which would leave the box pointing at a dead
// look.
CorvaneAudioProcessorEditor::~CorvaneAudioProcessorEditor()
{
    // No look may die while a component still uses it.
    presetBox.setLookAndFeel (nullptr);

    // Dereferenced without a check, as the constructor has created all seven knobs.
    for (auto* knob : { driveKnob.get(), intrimKnob.get(), outtrimKnob.get(), drymixKnob.get(), lpKnob.get(), hpKnob.get(),
                        boostKnob.get() })
        knob->setLookAndFeel (nullptr);
}

// Creates the slider into the given member, which owns it, and shows it. The look is only referred
// to, so it must be a member that lives until the destructor has detached it.
void CorvaneAudioProcessorEditor::addKnob (std::unique_ptr<juce::Slider>& knob, const juce::String& plainSliderName,
                                           juce::LookAndFeel& look, const juce::String& suffix)
{
    // The knobs with a name are plain sliders; the others show a value bubble.
    if (plainSliderName.isNotEmpty())
    {
        knob = std::make_unique<juce::Slider> (plainSliderName);
        addAndMakeVisible (*knob);
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // Hides the text box; its current width and height are passed back, so only the position
        // changes.
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, knob->getTextBoxWidth(), knob->getTextBoxHeight());
    }
    else
    {
        knob = std::make_unique<FadeinPopupSlider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        addAndMakeVisible (*knob);
    }

    knob->setLookAndFeel (&look);

    if (suffix.isNotEmpty())
        knob->setTextValueSuffix (suffix);
}

// The image comes from the cache, so reopening the window can reuse a decoded one. The handler is
// taken by value and moved into the button; those given here capture the editor, which owns the
// buttons.
void CorvaneAudioProcessorEditor::addPresetButton (VirurIrovivuSimpleButton& button, const char* imageData, int imageSize,
                                                   std::function<void()> onClick)
{
    button.buttonImage = juce::ImageCache::getFromMemory (imageData, imageSize);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.onClick = std::move (onClick);
    addAndMakeVisible (button);
}

void CorvaneAudioProcessorEditor::addSwitch (Retrotogglebutton& button, const char* imageData, int imageSize)
{
    button.buttonImage = juce::ImageCache::getFromMemory (imageData, imageSize);
    // The notification would run a click handler that is already set, so callers assign onClick
    // only after this function returns.
    button.setToggleState (true, juce::sendNotification);
    addAndMakeVisible (button);
}

void CorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // An image is drawn with the opacity of the current colour, so an opaque one is set first; its
    // hue has no effect, because the last argument of drawImage, false, keeps the image's own
    // colours.
    g.setColour (juce::Colours::black);
    // Stretches the 2548 x 1476 crop over the whole window. At full size that enlarges it by about
    // 0.5 % across and 1.6 % down, so the picture's aspect shifts slightly against the controls.
    g.drawImage (backgroundImage, 0, 0, getWidth(), getHeight(), backgroundSource.getX(), backgroundSource.getY(),
                 backgroundSource.getWidth(), backgroundSource.getHeight(), false);
}

// Also runs from the constructor's setSize. All knobs must exist by then, since the loop below
// uses their pointers unchecked.
void CorvaneAudioProcessorEditor::resized()
{
    const float ratio = static_cast<float> (getWidth()) / static_cast<float> (designWidth);

    // Without a settings file only the storing is skipped; the layout goes on.
    if (auto* settings = appProperties.getCommonSettings (true))
        settings->setValue (EditorSettings::sizeRatioKey.toString(), static_cast<double> (ratio));

    const auto scale = juce::AffineTransform::scale (ratio);

    // A child added to the window needs a row here, or it gets neither bounds nor scale.
    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
        { driveKnob.get(), bounds::driveKnob },
        { boostKnob.get(), bounds::boostKnob },
        { intrimKnob.get(), bounds::intrimKnob },
        { outtrimKnob.get(), bounds::outtrimKnob },
        { drymixKnob.get(), bounds::drymixKnob },
        { lpKnob.get(), bounds::lpKnob },
        { hpKnob.get(), bounds::hpKnob },
        { &presetBox, bounds::presetBox },
        { &saveButton, bounds::saveButton },
        { &deleteButton, bounds::deleteButton },
        { &previousPresetButton, bounds::previousPresetButton },
        { &nextPresetButton, bounds::nextPresetButton },
        { &linkOnOfFButton, bounds::linkOnOfFButton },
        { &ultraXButton, bounds::ultraXButton },
        { &powerButton, bounds::powerButton },
        { &vuMeterLeft, bounds::vuMeterLeft },
        { &vuMeterRight, bounds::vuMeterRight },
    };

    for (const auto& [child, designBounds] : layout)
    {
        // Bounds stay in whole design pixels and the transform scales position and size about the
        // window's origin, so nothing is rounded per child. At ratio 0.5 the drive knob, at 1149,
        // 512 and 259 x 263, appears at 574.5, 256 and 129.5 x 131.5.
        child->setBounds (designBounds);
        child->setTransform (scale);
    }
}

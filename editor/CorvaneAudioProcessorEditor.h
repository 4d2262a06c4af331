#pragma once

#include "CustomLookAndFeel2A.h"
#include "CustomLookAndFeel2B.h"
#include "CustomLookAndFeel2D.h"
#include "CustomLookAndFeel2E.h"
#include "CustomLookAndFeel2F.h"
#include "CustomLookAndFeel2G.h"
#include "CustomLookAndFeelBOOST.h"
#include "FadeinPopupSlider.h"
#include "FilmStripComponent.h"
#include "KnobAttachment.h"
#include "PresetLookAndFeel.h"
#include "Retrotogglebutton.h"
#include "SwitchAttachment.h"
#include "VirurIrovivuSimpleButton.h"
#include "presets/PresetBox.h"
#include "processor/CorvaneAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The plug-in's window: seven filmstrip knobs, three image switches, the
    preset chooser with its four buttons and two VU meters over a background
    image, all laid out in one 2560 x 1500 design space that is scaled as a
    whole (every child gets the same scale, width / 2560). The window keeps
    the design aspect, resizes between a quarter and the full design size and
    remembers its scale in the editor settings file.
*/
class CorvaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    /** Builds the window on the processor's parameters, preset manager and
        meter levels, at the scale the settings file remembers.
    */
    explicit CorvaneAudioProcessorEditor (CorvaneAudioProcessor&);
    ~CorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

    /** Stores the new scale and gives every child its design bounds and the
        scale transform.
    */
    void resized() override;

    static constexpr int designWidth = 2560;
    static constexpr int designHeight = 1500;

private:
    friend struct EditorInspector; // tests look at the children

    // Declaration order is destruction order in reverse: attachments go before
    // the controls they hold, controls before their looks.
    juce::Image backgroundImage;
    CorvaneAudioProcessor& pluginProcessor;
    PresetBox presetBox;

    CustomLookAndFeel2A driveKnobLook;
    CustomLookAndFeelBOOST boostKnobLook;
    CustomLookAndFeel2B drymixKnobLook;
    CustomLookAndFeel2D intrimKnobLook;
    CustomLookAndFeel2E outtrimKnobLook;
    CustomLookAndFeel2F lpKnobLook;
    CustomLookAndFeel2G hpKnobLook;
    PresetLookAndFeel presetLook;

    VirurIrovivuSimpleButton saveButton;
    VirurIrovivuSimpleButton deleteButton;
    VirurIrovivuSimpleButton previousPresetButton;
    VirurIrovivuSimpleButton nextPresetButton;

    Retrotogglebutton linkOnOfFButton;
    Retrotogglebutton ultraXButton;
    Retrotogglebutton powerButton;

    std::unique_ptr<juce::Slider> lpKnob, hpKnob, driveKnob, boostKnob, intrimKnob, outtrimKnob, drymixKnob;

    // Unlike JUCE's attachments, these show only values the parameters hold.
    std::unique_ptr<SwitchAttachment> linkOnOfFButtonAttachment, ultraXButtonAttachment, poweRButtonAttachment;
    std::unique_ptr<KnobAttachment> driveKnobAttachment, boostKnobAttachment, intrimKnobAttachment,
        outtrimKnobAttachment, drymixKnobAttachment, lpKnobAttachment, hpKnobAttachment;

    FilmStripComponent vuMeterLeft;
    FilmStripComponent vuMeterRight;

    juce::ApplicationProperties appProperties;

    void addKnob (std::unique_ptr<juce::Slider>& knob, const juce::String& plainSliderName, juce::LookAndFeel& look,
                  const juce::String& suffix);
    void addPresetButton (VirurIrovivuSimpleButton& button, const char* imageData, int imageSize,
                          std::function<void()> onClick);
    void addSwitch (Retrotogglebutton& button, const char* imageData, int imageSize);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneAudioProcessorEditor)
};

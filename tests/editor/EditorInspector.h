/*
 * Hands tests direct references to an editor's controls, looked up by name or listed in child
 * order. The struct holds just a reference to the editor, so it is cheap to make for a single
 * query. What it returns are the live controls, so a test can also change them, for example by
 * setting a button's onClick. Neither the inspector nor its results may be used once that editor
 * is destroyed.
 */
#pragma once

// Read access to the editor's children, for the tests only.

#include "editor/CorvaneAudioProcessorEditor.h"

#include <map>
#include <vector>

struct EditorInspector
{
    explicit EditorInspector (CorvaneAudioProcessorEditor& e) : editor (e) {}

    juce::Slider& knob (const juce::String& name) const
    {
        // The table is rebuilt from the editor's pointers on each call, so no stale pointer is
        // kept. A name that is not listed makes at() throw std::out_of_range, which fails the
        // test.
        const std::map<juce::String, juce::Slider*> knobs {
            { "driveKnob", editor.driveKnob.get() },     { "boostKnob", editor.boostKnob.get() },
            { "intrimKnob", editor.intrimKnob.get() },   { "outtrimKnob", editor.outtrimKnob.get() },
            { "drymixKnob", editor.drymixKnob.get() },   { "lpKnob", editor.lpKnob.get() },
            { "hpKnob", editor.hpKnob.get() },
        };
        return *knobs.at (name);
    }

    Retrotogglebutton& toggle (const juce::String& name) const
    {
        if (name == "linkOnOfFButton")
            return editor.linkOnOfFButton;
        if (name == "ultraXButton")
            return editor.ultraXButton;
        // Any name not matched above ends here, so unlike knob() an unknown name raises no error.
        return editor.powerButton;
    }

    VirurIrovivuSimpleButton& button (const juce::String& name) const
    {
        if (name == "saveButton")
            return editor.saveButton;
        if (name == "deleteButton")
            return editor.deleteButton;
        if (name == "previousPresetButton")
            return editor.previousPresetButton;
        // Also the answer for any name not matched above.
        return editor.nextPresetButton;
    }

    PresetBox& presetBox() const { return editor.presetBox; }
    FilmStripComponent& meter (bool right) const { return right ? editor.vuMeterRight : editor.vuMeterLeft; }
    juce::ApplicationProperties& settings() const { return editor.appProperties; }

    /** Every laid-out child under its member name, in the editor's z-order. */
    std::vector<std::pair<juce::String, juce::Component*>> childrenInZOrder() const
    {
        // Index 0 is the rearmost child. The window tests compare this list by index with their
        // layout table and with the editor's real child order, so a child that is added or moved
        // must change in all of them together.
        return {
            { "driveKnob", editor.driveKnob.get() },
            { "intrimKnob", editor.intrimKnob.get() },
            { "outtrimKnob", editor.outtrimKnob.get() },
            { "drymixKnob", editor.drymixKnob.get() },
            { "lpKnob", editor.lpKnob.get() },
            { "hpKnob", editor.hpKnob.get() },
            { "boostKnob", editor.boostKnob.get() },
            { "presetBox", &editor.presetBox },
            { "saveButton", &editor.saveButton },
            { "deleteButton", &editor.deleteButton },
            { "previousPresetButton", &editor.previousPresetButton },
            { "nextPresetButton", &editor.nextPresetButton },
            { "vuMeterLeft", &editor.vuMeterLeft },
            { "vuMeterRight", &editor.vuMeterRight },
            { "linkOnOfFButton", &editor.linkOnOfFButton },
            { "ultraXButton", &editor.ultraXButton },
            { "powerButton", &editor.powerButton },
        };
    }

    CorvaneAudioProcessorEditor& editor;
};

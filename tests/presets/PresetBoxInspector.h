#pragma once

// Read access to what the preset box has bound, for the tests only.

#include "presets/PresetBox.h"

struct PresetBoxInspector
{
    explicit PresetBoxInspector (PresetBox& b) : box (b) {}

    juce::String boundName() const { return box.currentPresetName.toString(); }
    bool boundFlag() const { return static_cast<bool> (box.presetModified.getValue()); }

    PresetBox& box;
};

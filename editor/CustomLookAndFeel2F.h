#pragma once

#include "FilmStripKnobLook.h"

/** The look of the low-pass knob: its filmstrip of 64 frames of 176 x 174. */
class CustomLookAndFeel2F : public FilmStripKnobLook
{
public:
    CustomLookAndFeel2F();
    ~CustomLookAndFeel2F() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel2F)
};

#pragma once

#include "FilmStripKnobLook.h"

/** The look of the dry mix knob: its filmstrip of 64 frames of 219 x 203. */
class CustomLookAndFeel2B : public FilmStripKnobLook
{
public:
    CustomLookAndFeel2B();
    ~CustomLookAndFeel2B() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel2B)
};

#pragma once

#include "FilmStripKnobLook.h"

/** The look of the output trim knob: its filmstrip of 64 frames of 216 x 217. */
class CustomLookAndFeel2E : public FilmStripKnobLook
{
public:
    CustomLookAndFeel2E();
    ~CustomLookAndFeel2E() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel2E)
};

#pragma once

#include "FilmStripKnobLook.h"

/** The look of the input trim knob: its filmstrip of 64 frames of 218 x 214. */
class CustomLookAndFeel2D : public FilmStripKnobLook
{
public:
    CustomLookAndFeel2D();
    ~CustomLookAndFeel2D() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel2D)
};

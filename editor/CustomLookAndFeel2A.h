#pragma once

#include "FilmStripKnobLook.h"

/** The look of the drive knob: its filmstrip of 64 frames of 259 x 263. */
class CustomLookAndFeel2A : public FilmStripKnobLook
{
public:
    CustomLookAndFeel2A();
    ~CustomLookAndFeel2A() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel2A)
};

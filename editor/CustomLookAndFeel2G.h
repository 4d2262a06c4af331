#pragma once

#include "FilmStripKnobLook.h"

/** The look of the high-pass knob: its filmstrip of 64 frames of 190 x 181. */
class CustomLookAndFeel2G : public FilmStripKnobLook
{
public:
    CustomLookAndFeel2G();
    ~CustomLookAndFeel2G() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel2G)
};

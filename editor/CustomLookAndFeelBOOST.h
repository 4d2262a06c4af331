#pragma once

#include "FilmStripKnobLook.h"

/** The look of the boost knob: its filmstrip of 5 frames of 424 x 451. */
class CustomLookAndFeelBOOST : public FilmStripKnobLook
{
public:
    CustomLookAndFeelBOOST();
    ~CustomLookAndFeelBOOST() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeelBOOST)
};

/*
 * Hands one embedded strip to FilmStripKnobLook, which does the drawing; frame size and last index
 * must match the PNG.
 */
#include "CustomLookAndFeel2G.h"

#include <BinaryData.h>

namespace
{
constexpr int knobFrameWidth = 190;
constexpr int knobFrameHeight = 181;
constexpr double knobLastFrame = 63.0;
} // namespace

CustomLookAndFeel2G::CustomLookAndFeel2G()
    : FilmStripKnobLook ({ BinaryData::Hp_Knob_190x181_png, BinaryData::Hp_Knob_190x181_pngSize, knobFrameWidth, knobFrameHeight, knobLastFrame })
{
}

CustomLookAndFeel2G::~CustomLookAndFeel2G() = default;

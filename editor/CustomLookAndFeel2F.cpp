/*
 * Hands one embedded strip to FilmStripKnobLook, which does the drawing; frame size and last index
 * must match the PNG.
 */
#include "CustomLookAndFeel2F.h"

#include <BinaryData.h>

namespace
{
constexpr int knobFrameWidth = 176;
constexpr int knobFrameHeight = 174;
constexpr double knobLastFrame = 63.0;
} // namespace

CustomLookAndFeel2F::CustomLookAndFeel2F()
    : FilmStripKnobLook ({ BinaryData::Lp_Knob_176x174_png, BinaryData::Lp_Knob_176x174_pngSize, knobFrameWidth, knobFrameHeight, knobLastFrame })
{
}

CustomLookAndFeel2F::~CustomLookAndFeel2F() = default;

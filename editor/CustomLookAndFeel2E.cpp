/*
 * Hands one embedded strip to FilmStripKnobLook, which does the drawing; the frame size and last
 * index must match the PNG.
 */
#include "CustomLookAndFeel2E.h"

#include <BinaryData.h>

namespace
{
constexpr int knobFrameWidth = 216;
constexpr int knobFrameHeight = 217;
constexpr double knobLastFrame = 63.0;
} // namespace

CustomLookAndFeel2E::CustomLookAndFeel2E()
    : FilmStripKnobLook ({ BinaryData::OutAdj_Knob_216x217_png, BinaryData::OutAdj_Knob_216x217_pngSize, knobFrameWidth, knobFrameHeight, knobLastFrame })
{
}

CustomLookAndFeel2E::~CustomLookAndFeel2E() = default;

/*
 * Hands the embedded input image to FilmStripKnobLook, which does the work; frames are 218 x 214
 * and run from 0 to 63.
 */
#include "CustomLookAndFeel2D.h"

#include <BinaryData.h>

namespace
{
constexpr int knobFrameWidth = 218;
constexpr int knobFrameHeight = 214;
constexpr double knobLastFrame = 63.0;
} // namespace

CustomLookAndFeel2D::CustomLookAndFeel2D()
    : FilmStripKnobLook ({ BinaryData::InpAdj_Knob_218x214_png, BinaryData::InpAdj_Knob_218x214_pngSize, knobFrameWidth, knobFrameHeight, knobLastFrame })
{
}

CustomLookAndFeel2D::~CustomLookAndFeel2D() = default;

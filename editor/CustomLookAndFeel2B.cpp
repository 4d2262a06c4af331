/*
 * Hands the embedded mix image to FilmStripKnobLook, cut into 219 x 203 frames numbered 0 to 63,
 * the last being inclusive.
 */
#include "CustomLookAndFeel2B.h"

#include <BinaryData.h>

namespace
{
constexpr int knobFrameWidth = 219;
constexpr int knobFrameHeight = 203;
constexpr double knobLastFrame = 63.0;
} // namespace

CustomLookAndFeel2B::CustomLookAndFeel2B()
    : FilmStripKnobLook ({ BinaryData::Mix_Knob_219x203_png, BinaryData::Mix_Knob_219x203_pngSize, knobFrameWidth, knobFrameHeight, knobLastFrame })
{
}

CustomLookAndFeel2B::~CustomLookAndFeel2B() = default;

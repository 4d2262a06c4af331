/*
 * Supplies FilmStripKnobLook with the embedded drive image and its frame size; the last frame is
 * 63, counted from zero, hence 64 frames.
 */
#include "CustomLookAndFeel2A.h"

#include <BinaryData.h>

namespace
{
constexpr int knobFrameWidth = 259;
constexpr int knobFrameHeight = 263;
constexpr double knobLastFrame = 63.0;
} // namespace

CustomLookAndFeel2A::CustomLookAndFeel2A()
    : FilmStripKnobLook ({ BinaryData::Drive_Knob_271_268_png, BinaryData::Drive_Knob_271_268_pngSize, knobFrameWidth, knobFrameHeight, knobLastFrame })
{
}

CustomLookAndFeel2A::~CustomLookAndFeel2A() = default;

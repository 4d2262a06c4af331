/*
 * Hands a short strip to FilmStripKnobLook; with last index 4, a slider at 30% of its range shows
 * frame ceil(1.2) = 2.
 */
#include "CustomLookAndFeelBOOST.h"

#include <BinaryData.h>

namespace
{
constexpr int knobFrameWidth = 424;
constexpr int knobFrameHeight = 451;
constexpr double knobLastFrame = 4.0;
} // namespace

CustomLookAndFeelBOOST::CustomLookAndFeelBOOST()
    : FilmStripKnobLook ({ BinaryData::Boost_Knob_424x451_png, BinaryData::Boost_Knob_424x451_pngSize, knobFrameWidth, knobFrameHeight, knobLastFrame })
{
}

CustomLookAndFeelBOOST::~CustomLookAndFeelBOOST() = default;

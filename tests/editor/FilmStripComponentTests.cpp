/*
 * Feeds levels to a FilmStripComponent and reads back which frame of a 60-frame strip it paints.
 * The strips are synthetic, with one solid colour per frame, so a single pixel of the rendered
 * meter identifies the frame. The meter gets a pointer to an atomic level, which the tests change
 * between renders, and frameForLevel is checked against the same expectations as the painted
 * result. The remaining cases cover stretching, opacity, the repaint timer and strips with no
 * frame or one.
 */
#include "EditorTestSupport.h"

#include "editor/FilmStripComponent.h"

#include <atomic>
#include <cmath>
#include <limits>

using namespace brakmora::test;

namespace
{
constexpr int frames = 60;
constexpr int frameWidth = 2, frameHeight = 3;

/** One opaque colour per frame, so a pixel names the frame drawn. */
juce::Colour colourOfFrame (int frame)
{
    // The largest red is 59 * 4 = 236, so the cast never wraps and no two frames share a colour.
    return juce::Colour (static_cast<juce::uint8> (frame * 4), static_cast<juce::uint8> (255 - frame), 17);
}

juce::Image numberedStrip (int extraRows = 0)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frames * frameHeight + extraRows, true);
    for (int f = 0; f < frames; ++f)
        strip.clear ({ 0, f * frameHeight, frameWidth, frameHeight }, colourOfFrame (f));
    // White is not a frame colour, so a meter that reads past the last whole frame gives itself
    // away.
    if (extraRows > 0)
        strip.clear ({ 0, frames * frameHeight, frameWidth, extraRows }, juce::Colours::white);
    return strip;
}

/** The frame a rendered meter shows, -1 when nothing is drawn. */
int shownFrame (FilmStripComponent& meter)
{
    const auto image = render (meter);
    const auto colour = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);

    if (colour.getAlpha() == 0)
        return -1;

    for (int f = 0; f < frames; ++f)
        if (colour == colourOfFrame (f))
            return f;

    // Something was drawn that matches no frame, such as a blend of two frames or a spare row.
    // Kept apart from -1 so that a failure tells the two apart.
    return -2;
}
} // namespace

TEST (FilmStripMeter, LevelSelectsFrameAndFrameZeroIsNeverShown)
{
    std::atomic<float> level { 0.0f };
    FilmStripComponent meter (&level, 1.0f);
    meter.setImage (numberedStrip(), frames);
    meter.setSize (frameWidth, frameHeight);

    struct Case
    {
        float level;
        int frame;
    };

    const float inf = std::numeric_limits<float>::infinity();
    // The finite levels fit floor (level * 60) + 1 held within 1 to 59: 0.5 gives 30 + 1 = 31, and
    // 59/60 gives 60, held to 59. Infinities go to the nearer end, while NaN selects no frame and
    // leaves the meter blank.
    const Case cases[] = {
        { 0.0f, 1 },          { -0.3f, 1 },          { -inf, 1 },          { 1.0f / 120.0f, 1 },
        { 1.0f / 60.0f, 2 },  { 0.5f, 31 },          { 0.9f, 55 },         { 57.0f / 60.0f, 58 },
        { 58.0f / 60.0f, 59 }, { 59.0f / 60.0f, 59 }, { 1.0f, 59 },         { 2.0f, 59 },
        { inf, 59 },          { std::numeric_limits<float>::quiet_NaN(), -1 },
    };

    for (const auto& c : cases)
    {
        level = c.level;
        EXPECT_EQ (shownFrame (meter), c.frame) << "level " << c.level;
        EXPECT_EQ (meter.frameForLevel (c.level), c.frame) << "level " << c.level;
    }
}

TEST (FilmStripMeter, FrameIsStretchedToTheBoundsAndSpareRowsNeverShow)
{
    std::atomic<float> level { 1.0f };
    FilmStripComponent meter (&level, 1.0f);
    // The strip is 182 rows high, and 182 / 60 must come out as 3 whole rows per frame. Level 1
    // selects frame 59, rows 177 to 179, which lies directly against the white rows.
    meter.setImage (numberedStrip (2), frames); // two rows past the last whole frame
    meter.setSize (40, 90);

    const auto image = render (meter);
    // Each source pixel becomes 20 x 30, with centres at x 10 and 30 and y 15, 45 and 75. The
    // points stay within those centres, so smoothing at the outer edges cannot change their
    // colour.
    for (const auto& p : { juce::Point<int> { 20, 45 }, { 20, 16 }, { 20, 74 }, { 12, 45 }, { 28, 45 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), colourOfFrame (59)) << p.toString();
}

TEST (FilmStripMeter, OpacityAppliesToTheFrame)
{
    std::atomic<float> level { 0.5f };
    FilmStripComponent meter (&level, 0.5f);
    meter.setImage (numberedStrip(), frames);
    meter.setSize (frameWidth, frameHeight);

    const auto colour = render (meter).getPixelAt (1, 1);
    // 0.5 * 255 is 127.5, hence 128 give or take one. The colour channels are recovered from
    // premultiplied values, which costs a little more precision.
    EXPECT_NEAR (colour.getAlpha(), 128, 1);
    EXPECT_NEAR (colour.getRed(), colourOfFrame (31).getRed(), 2);
    EXPECT_NEAR (colour.getGreen(), colourOfFrame (31).getGreen(), 2);
}

TEST (FilmStripMeter, RepaintsOnlyOnceItHasAStrip)
{
    std::atomic<float> level { 0.5f };
    FilmStripComponent meter (&level, 1.0f);
    meter.setSize (frameWidth, frameHeight);

    EXPECT_FALSE (meter.isTimerRunning());
    EXPECT_TRUE (fullyTransparent (render (meter)));

    meter.setImage (numberedStrip(), frames);
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 33);

    // No frames: nothing to show, nothing to repaint, no division by zero.
    meter.setImage (numberedStrip(), 0);
    EXPECT_FALSE (meter.isTimerRunning());
    EXPECT_TRUE (fullyTransparent (render (meter)));
    EXPECT_EQ (meter.frameForLevel (0.5f), -1);
}

TEST (FilmStripMeter, SingleFrameStripShowsThatFrame)
{
    std::atomic<float> level { 0.0f };
    FilmStripComponent meter (&level, 1.0f);
    // The usual lower limit of frame 1 cannot hold here, since a single frame leaves index 0 as
    // the sole valid one.
    meter.setImage (numberedStrip(), 1);

    for (const float l : { 0.0f, 0.5f, 1.0f, 7.0f })
        EXPECT_EQ (meter.frameForLevel (l), 0) << l;
}

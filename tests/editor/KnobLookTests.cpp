/*
 * Checks the film-strip looks of the rotary knobs against the images embedded in the binary. A
 * table lists for each look its strip, frame geometry and parameter range, and the tests walk the
 * table or pick a row by name. They build on one another: first the strips match the table, then
 * values map to the right frame numbers, then the painted pixels match the frame that frameFor
 * names. The last two cover the size of the drawn frame and data that is not an image.
 */
#include "EditorTestSupport.h"

#include "editor/CustomLookAndFeel2A.h"
#include "editor/CustomLookAndFeel2B.h"
#include "editor/CustomLookAndFeel2D.h"
#include "editor/CustomLookAndFeel2E.h"
#include "editor/CustomLookAndFeel2F.h"
#include "editor/CustomLookAndFeel2G.h"
#include "editor/CustomLookAndFeelBOOST.h"

#include <BinaryData.h>

#include <limits>
#include <memory>

using namespace brakmora::test;

namespace
{
// One row ties a look to its strip and its parameter's range. The frame number depends on the
// range as well as the frame count, so the two must be kept in step.
struct LookCase
{
    const char* name;
    std::function<std::unique_ptr<FilmStripKnobLook>()> make;
    const char* data;
    int size;
    int frameWidth, frameHeight, frames;
    double minimum, maximum, interval; // the range of the knob's parameter
};

// Gives the look constructors one common signature, so that a row can create its look without
// naming the type at the place of use.
template <typename Look>
std::unique_ptr<FilmStripKnobLook> makeLook()
{
    return std::make_unique<Look>();
}

// The geometry here is what counts, not the numbers in a resource name: the drive strip's frames
// are 259 x 263.
const LookCase looks[] = {
    { "2A drive", makeLook<CustomLookAndFeel2A>, BinaryData::Drive_Knob_271_268_png, BinaryData::Drive_Knob_271_268_pngSize, 259, 263, 64, 0.1, 1.0, 0.0001 },
    { "BOOST", makeLook<CustomLookAndFeelBOOST>, BinaryData::Boost_Knob_424x451_png, BinaryData::Boost_Knob_424x451_pngSize, 424, 451, 5, 0.0, 4.0, 1.0 },
    { "2B dry mix", makeLook<CustomLookAndFeel2B>, BinaryData::Mix_Knob_219x203_png, BinaryData::Mix_Knob_219x203_pngSize, 219, 203, 64, 0.0, 100.0, 0.1 },
    { "2D input", makeLook<CustomLookAndFeel2D>, BinaryData::InpAdj_Knob_218x214_png, BinaryData::InpAdj_Knob_218x214_pngSize, 218, 214, 64, -12.0, 12.0, 0.1 },
    { "2E output", makeLook<CustomLookAndFeel2E>, BinaryData::OutAdj_Knob_216x217_png, BinaryData::OutAdj_Knob_216x217_pngSize, 216, 217, 64, -12.0, 12.0, 0.1 },
    { "2F low-pass", makeLook<CustomLookAndFeel2F>, BinaryData::Lp_Knob_176x174_png, BinaryData::Lp_Knob_176x174_pngSize, 176, 174, 64, 2000.0, 20000.0, 0.1 },
    { "2G high-pass", makeLook<CustomLookAndFeel2G>, BinaryData::Hp_Knob_190x181_png, BinaryData::Hp_Knob_190x181_pngSize, 190, 181, 64, 20.0, 500.0, 0.1 },
};

const char notAnImage[] = "not an image at all";

const LookCase& lookNamed (const char* name)
{
    for (const auto& l : looks)
        if (juce::String (l.name) == name)
            return l;
    // A misspelt name in a case table fails the test at once instead of quietly testing another
    // look.
    throw std::runtime_error ("no look");
}

/** A knob as the editor makes it: rotary, no text box, the frame's size. */
struct Knob
{
    // The slider takes the frame's exact size, so the strip is drawn without scaling and can be
    // compared pixel for pixel.
    explicit Knob (const LookCase& c) : look (c.make())
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (c.minimum, c.maximum, c.interval);
        slider.setLookAndFeel (look.get());
        slider.setSize (c.frameWidth, c.frameHeight);
    }

    // A slider does not own its look, and JUCE expects a look to have no users left when it is
    // deleted, so the link is cut first.
    ~Knob() { slider.setLookAndFeel (nullptr); }

    std::unique_ptr<FilmStripKnobLook> look;
    juce::Slider slider;
};

juce::Image strip (const LookCase& c)
{
    return juce::ImageCache::getFromMemory (c.data, c.size);
}
} // namespace

TEST (KnobLooks, StripsHaveTheGeometryTheLooksAssume)
{
    for (const auto& c : looks)
    {
        const auto image = strip (c);
        EXPECT_EQ (image.getWidth(), c.frameWidth) << c.name;
        // For the drive strip this is 263 * 64 = 16832 rows. A height that is off by a few rows
        // would shift later frames more and more.
        EXPECT_EQ (image.getHeight(), c.frameHeight * c.frames) << c.name;
    }
}

TEST (KnobLooks, FrameIsTheCeilingOfTheProportion)
{
    struct Case
    {
        const char* look;
        double value;
        int frame;
    };

    // The frame is ceil (proportion * (frames - 1)). Input at 0 dB is halfway, 0.5 * 63 = 31.5,
    // giving 32. The smallest step above the minimum already leaves frame 0: drive at 0.1001 gives
    // about 0.007, hence 1. NaN ends at frame 0.
    const Case cases[] = {
        { "2A drive", 0.1, 0 },      { "2A drive", 1.0, 63 },     { "2A drive", 0.1001, 1 }, 
        { "BOOST", 0, 0 },           { "BOOST", 1, 1 },           { "BOOST", 2, 2 },          { "BOOST", 3, 3 },
        { "BOOST", 4, 4 },           { "2B dry mix", 0, 0 },      { "2B dry mix", 0.1, 1 },   { "2B dry mix", 50, 32 },
        { "2B dry mix", 100, 63 },   { "2D input", -12, 0 },      { "2D input", 0, 32 },      { "2D input", 12, 63 },
        { "2E output", 0, 32 },      { "2E output", -11.9, 1 },   { "2F low-pass", 2000, 0 }, { "2F low-pass", 20000, 63 },
        { "2G high-pass", 20, 0 },   { "2G high-pass", 500, 63 }, { "2G high-pass", 260, 32 },
        { "2A drive", std::numeric_limits<double>::quiet_NaN(), 0 }, { "BOOST", std::numeric_limits<double>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
    {
        Knob knob (lookNamed (c.look));
        knob.slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob.look->frameFor (knob.slider), c.frame) << c.look << " at " << c.value;
    }
}

TEST (KnobLooks, KnobShowsExactlyItsFrame)
{
    for (const auto& c : looks)
    {
        const auto image = strip (c);
        Knob knob (c);

        for (const double position : { 0.0, 0.5, 1.0 })
        {
            knob.slider.setValue (c.minimum + position * (c.maximum - c.minimum), juce::dontSendNotification);
            // Taken from frameFor, so this test ties painting to the calculation, while the test
            // above ties the calculation to fixed numbers.
            const int expected = knob.look->frameFor (knob.slider);
            EXPECT_EQ (matchingFrame (render (knob.slider), image, c.frameWidth, c.frameHeight, c.frames), expected)
                << c.name << " at position " << position;
        }
    }
}

TEST (KnobLooks, FrameKeepsItsSizeWhateverAreaIsPassed)
{
    const auto& c = lookNamed ("2F low-pass");
    Knob knob (c);
    knob.slider.setValue (c.maximum, juce::dontSendNotification);

    const juce::Point<int> corner { 10, 7 };
    juce::Image canvas (juce::Image::ARGB, c.frameWidth + 40, c.frameHeight + 30, true);
    {
        juce::Graphics g (canvas);
        // The 5 x 5 area is far smaller than the frame, and the position argument is 0 although
        // the slider stands at its maximum. The last frame is expected at full size, so the look
        // must go by the slider's value and its own geometry.
        knob.look->drawRotarySlider (g, corner.x, corner.y, 5, 5, 0.0f, 0.0f, 1.0f, knob.slider);
    }

    const auto drawn = canvas.getClippedImage ({ corner.x, corner.y, c.frameWidth, c.frameHeight });
    // The last frame starts at row 63 * 174 = 10962 of the strip.
    EXPECT_TRUE (samePixels (drawn, strip (c), { 0, (c.frames - 1) * c.frameHeight, c.frameWidth, c.frameHeight }));
    EXPECT_TRUE (fullyTransparent (canvas.getClippedImage ({ 0, 0, canvas.getWidth(), corner.y })));
    EXPECT_TRUE (fullyTransparent (canvas.getClippedImage ({ 0, 0, corner.x, canvas.getHeight() })));
}

TEST (KnobLooks, LookWhoseStripDoesNotDecodeDrawsNothing)
{
    struct BrokenLook : FilmStripKnobLook
    {
        BrokenLook() : FilmStripKnobLook ({ notAnImage, sizeof (notAnImage), 20, 20, 3.0 }) {}
    };

    BrokenLook look;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    // The look is declared before the slider and so outlives it, but the link is still cut by hand
    // at the end, as no Knob does it here.
    slider.setLookAndFeel (&look);
    slider.setSize (20, 20);
    slider.setValue (0.5);

    EXPECT_TRUE (fullyTransparent (render (slider)));
    slider.setLookAndFeel (nullptr);
}

#pragma once

// Helpers for the editor tests: pixels of rendered components, windows on the
// (headless) desktop, mouse events injected the way the native layer delivers
// them, and a settings folder inside the temporary HOME.

#include "editor/EditorSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

namespace brakmora::test
{

/** The component's own drawing (children included) at scale 1, on transparent. */
inline juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
}

/** Premultiplied ARGB of one pixel, read without conversion. */
inline std::uint32_t pixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, x, y, 1, 1);
    return *reinterpret_cast<const std::uint32_t*> (data.getPixelPointer (0, 0));
}

/** samePixels for two images that are already ARGB. */
inline bool sameArgbPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    if (a.getWidth() != area.getWidth() || a.getHeight() != area.getHeight())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, area.getX(), area.getY(), area.getWidth(), area.getHeight());

    for (int y = 0; y < area.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), sizeof (std::uint32_t) * static_cast<size_t> (area.getWidth())) != 0)
            return false;

    return true;
}

/** True when `image` holds exactly the pixels of `area` of `source`. */
inline bool samePixels (const juce::Image& image, const juce::Image& source, juce::Rectangle<int> area)
{
    return sameArgbPixels (image.convertedToFormat (juce::Image::ARGB), source.convertedToFormat (juce::Image::ARGB), area);
}

/** The frame of a vertical strip whose pixels `image` holds exactly, or -1. */
inline int matchingFrame (const juce::Image& image, const juce::Image& strip, int frameWidth, int frameHeight, int frames)
{
    // Converted once: a strip is large, and each conversion copies all of it.
    const auto a = image.convertedToFormat (juce::Image::ARGB);
    const auto b = strip.convertedToFormat (juce::Image::ARGB);

    for (int f = 0; f < frames; ++f)
        if (sameArgbPixels (a, b, { 0, f * frameHeight, frameWidth, frameHeight }))
            return f;

    return -1;
}

inline bool fullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

/** Runs the message loop until `done` holds or the limit passes; the result
    is `done`'s last answer.
*/
inline bool runMessageLoopUntil (const std::function<bool()>& done, int limitMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** Mouse events for a window on the desktop, delivered through its peer as
    the native layer does, with their own clock so click counting is exact.
*/
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& window) : window (window) {}

    /** Positions are in the window's own coordinates. */
    void move (juce::Point<float> p) { send (p, {}); }
    void press (juce::Point<float> p) { send (p, juce::ModifierKeys::leftButtonModifier); }
    void drag (juce::Point<float> p) { send (p, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<float> p) { send (p, {}); }

    void click (juce::Point<float> p)
    {
        press (p);
        release (p);
    }

    void doubleClick (juce::Point<float> p)
    {
        click (p);
        click (p);
    }

    /** Moves far outside every window and lets a double-click window pass. */
    void leave()
    {
        move ({ -1000.0f, -1000.0f });
        time += pauseBetweenGestures;
    }

private:
    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr) << "the window is not on the desktop";
        time += stepMs;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (mods.getRawFlags());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    }

    static constexpr juce::int64 stepMs = 20;
    static constexpr juce::int64 pauseBetweenGestures = 2000;

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Puts a component on the desktop at the origin as a plain window, the way a
    host shows a plug-in editor, and takes it off again.
*/
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& c) : component (c)
    {
        component.setTopLeftPosition (0, 0);
        component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        component.setVisible (true);
    }

    ~DesktopWindow()
    {
        if (component.isOnDesktop())
            component.removeFromDesktop();
    }

private:
    juce::Component& component;
};

/** Gives each test its own settings folder inside the temporary HOME, so no
    test ever writes the system's all-users folder.
*/
class SettingsFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        settingsFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile ("editor-settings")
                             .getChildFile (juce::String (info->test_suite_name()) + "." + info->name());
        settingsFolder.deleteRecursively();
        EditorSettings::useFolderForTests (settingsFolder);
    }

    juce::File settingsFile() const { return settingsFolder.getChildFile ("Brakmora.settings"); }

    juce::File settingsFolder;
};

} // namespace brakmora::test

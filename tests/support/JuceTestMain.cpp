// Entry point of the test binaries that need JUCE's message thread: HOME and
// the XDG folders point at a fresh temporary folder, then JUCE starts once.
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    brakmora::test::useFreshHome();

    // Without a DISPLAY JUCE reaches for :0, which may be another test's X
    // server that goes away while this one runs. Tests that need a display
    // get one from their Xvfb script, which sets DISPLAY.
    setenv ("DISPLAY", ":brakmora-no-display", 0);

    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    brakmora::test::removeFreshHome();
    return result;
}

// Entry point of the test binaries that need JUCE's message thread: HOME and
// the XDG folders point at a fresh temporary folder, then JUCE starts once.
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    brakmora::test::useFreshHome();
    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    brakmora::test::removeFreshHome();
    return result;
}

// Test entry point: every test binary runs with HOME and the XDG folders in a
// fresh temporary folder, so no test can read or write the user's own files.
#include "TestEnvironment.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    brakmora::test::useFreshHome();
    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    brakmora::test::removeFreshHome();
    return result;
}

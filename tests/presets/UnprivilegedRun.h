#pragma once

// Runs the current test once more as the user nobody, for what a process of
// root cannot see: root may write into any file, whatever its permission bits.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brakmora::test
{

/** True when this process may write into files whatever their permission bits. */
inline bool runsAsRoot() { return geteuid() == 0; }

struct UnprivilegedRun
{
    enum class Outcome
    {
        passed,
        failed,
        impossible ///< no such run can be made here; output says why
    };

    Outcome outcome;
    juce::String output;
};

/** Runs the current test alone, as the user nobody, in a copy of this program
    (the build folder may be closed to other users) inside a temporary folder
    that user owns, where the copy's own fresh HOME goes too.
*/
inline UnprivilegedRun runCurrentTestAsNobody()
{
    const auto impossible = [] (const juce::String& why) { return UnprivilegedRun { UnprivilegedRun::Outcome::impossible, why }; };

    const auto* nobody = getpwnam ("nobody");
    if (nobody == nullptr)
        return impossible ("there is no user nobody");

    const juce::File setpriv ("/usr/bin/setpriv");
    if (! setpriv.existsAsFile())
        return impossible ("there is no /usr/bin/setpriv (util-linux)");

    char pattern[] = "/tmp/brakmora-as-nobody-XXXXXX";
    if (mkdtemp (pattern) == nullptr)
        return impossible ("no temporary folder in /tmp");

    const juce::File folder (pattern);
    const auto program = folder.getChildFile ("tests");
    const auto cleanUp = [&] { folder.deleteRecursively(); };

    if (chown (pattern, nobody->pw_uid, nobody->pw_gid) != 0
        || ! juce::File::getSpecialLocation (juce::File::currentExecutableFile).copyFileTo (program)
        || chmod (program.getFullPathName().toRawUTF8(), 0755) != 0)
    {
        cleanUp();
        return impossible ("the test program could not be copied into " + folder.getFullPathName());
    }

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();

    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { "/usr/bin/env",
                                                          "TMPDIR=" + folder.getFullPathName(),
                                                          setpriv.getFullPathName(),
                                                          "--reuid=" + juce::String (nobody->pw_uid),
                                                          "--regid=" + juce::String (nobody->pw_gid),
                                                          "--clear-groups",
                                                          program.getFullPathName(),
                                                          "--gtest_filter=" + juce::String (info->test_suite_name()) + "." + info->name() });

    const auto output = started ? child.readAllProcessOutput() : juce::String ("the child process did not start");
    const bool exitedWell = started && child.getExitCode() == 0;
    cleanUp();

    if (output.contains ("[  PASSED  ] 1 test") && exitedWell)
        return { UnprivilegedRun::Outcome::passed, output };

    if (output.contains ("[ RUN      ]"))
        return { UnprivilegedRun::Outcome::failed, output };

    return impossible (output.trim());
}

} // namespace brakmora::test

#pragma once

#include "PresetBoxInspector.h"
#include "presets/PresetBox.h"
#include "presets/ProcessorPresetManager.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <functional>
#include <sys/resource.h>
#include <utility>
#include <vector>

// Readable failure messages.
namespace juce
{
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "[" << a.joinIntoString (" | ") << "]"; }
inline void PrintTo (const File& f, std::ostream* os) { *os << f.getFullPathName(); }
inline void PrintTo (const MemoryBlock& b, std::ostream* os) { *os << b.getSize() << " bytes"; }
} // namespace juce

namespace brakmora::test
{

/** The answers the save and open dialogs give (an empty File cancels), what
    happens while a dialog is open, and the requests and messages shown.
*/
struct DialogScript
{
    struct Message
    {
        juce::String title, text;
    };

    std::deque<juce::File> answers;

    /** Runs once, inside the next file dialog: what the host does meanwhile. */
    std::function<void()> whileOpen;

    std::vector<PresetFileDialogs::Request> saveRequests, openRequests;
    std::vector<Message> failures;
};

/** Dialogs that answer from a script instead of asking a person; with no
    answer left they cancel.
*/
class ScriptedDialogs : public PresetFileDialogs
{
public:
    explicit ScriptedDialogs (DialogScript& s) : script (s) {}

    juce::File chooseFileToSave (const Request& request) override
    {
        script.saveRequests.push_back (request);
        return nextAnswer();
    }

    juce::File chooseFileToOpen (const Request& request) override
    {
        script.openRequests.push_back (request);
        return nextAnswer();
    }

    void showFailure (const juce::String& title, const juce::String& message) override
    {
        script.failures.push_back ({ title, message });
    }

private:
    juce::File nextAnswer()
    {
        if (auto meanwhile = std::exchange (script.whileOpen, nullptr))
            meanwhile();

        if (script.answers.empty())
            return {};
        auto f = script.answers.front();
        script.answers.pop_front();
        return f;
    }

    DialogScript& script;
};

/** Files larger than a few bytes cannot be written while this lives: the way
    to make a write fail for a process that runs as root.
*/
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        ok = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    bool ok = false;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

inline juce::File documentsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }
inline juce::File vendorFolder() { return documentsFolder().getChildFile ("Zelvaro"); }
inline juce::File presetRoot() { return CorvaneAudioProcessor::getPresetFolder(); }
inline juce::File defaultPresetFile() { return presetRoot().getChildFile ("Default.rcp"); }

inline void removePresetFolders()
{
    const auto vendor = vendorFolder();
    if (vendor.isDirectory())
        vendor.deleteRecursively (false);
    else
        vendor.deleteFile();
}

/** Runs the message loop, so queued notifications are delivered. */
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until done() holds or a generous time has passed. */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMilliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages (10);
    }
    return true;
}

inline juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

inline void writeBytes (const juce::File& f, const juce::MemoryBlock& bytes)
{
    f.getParentDirectory().createDirectory();
    // replaceWithData deletes the file for no bytes; an empty file is wanted.
    if (bytes.isEmpty())
        ASSERT_TRUE (f.deleteFile() && f.create()) << f.getFullPathName();
    else
        ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize())) << f.getFullPathName();
    ASSERT_EQ (f.getSize(), static_cast<juce::int64> (bytes.getSize()));
}

inline void writeText (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText (text)) << f.getFullPathName();
}

/** A preset file holding p's state with another stored name and drive value. */
inline void writePreset (CorvaneAudioProcessor& p, const juce::File& f, const juce::String& storedName, float drive)
{
    auto tree = p.getValueTreeState().copyState();
    tree.setProperty ("Current_Selected_Preset", storedName, nullptr);
    tree.setProperty ("Preset_Has_Been_Modified", false, nullptr);
    tree.getChildWithProperty ("id", "driveKnob").setProperty ("value", drive, nullptr);

    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        tree.writeToStream (out);
    }
    writeBytes (f, block);
}

inline juce::String currentName (CorvaneAudioProcessor& p)
{
    return p.getValueTreeState().state["Current_Selected_Preset"].toString();
}

inline bool modifiedFlag (CorvaneAudioProcessor& p)
{
    return static_cast<bool> (p.getValueTreeState().state["Preset_Has_Been_Modified"]);
}

/** Sets the two preset properties on the live state, as a load would. */
inline void setPresetProperties (CorvaneAudioProcessor& p, const juce::String& name, bool modified)
{
    p.getValueTreeState().state.setProperty ("Current_Selected_Preset", name, nullptr);
    p.getValueTreeState().state.setProperty ("Preset_Has_Been_Modified", modified, nullptr);
}

/** Names of the files in a folder, sorted. */
inline juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

/** Every test starts without a preset folder and leaves none behind; the
    documents folder is the temporary HOME's.
*/
class PresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (documentsFolder().getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("HOME", "?")))
            << "not the test's own documents folder";
        removePresetFolders();
    }

    void TearDown() override
    {
        pumpMessages (5);
        removePresetFolders();
    }

    /** A new processor whose preset dialogs answer from `dialogs`. */
    std::unique_ptr<CorvaneAudioProcessor> makeProcessor()
    {
        auto p = test::makeProcessor();
        p->getPresetManager().setFileDialogs (std::make_unique<ScriptedDialogs> (dialogs));
        return p;
    }

    DialogScript dialogs;
};

} // namespace brakmora::test

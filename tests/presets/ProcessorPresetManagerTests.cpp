/*
 * Drives a real processor's preset manager against real files and judges the outcome by comparing
 * bytes on disk with the processor's own state blob. A test prepares the folder and the live
 * state, queues answers in the fixture's dialogs before the call that will ask for them, then
 * reads the recorded requests and failures. Saving to a given file skips the dialog, while an
 * empty File goes through it. The preset name and the modified flag are properties of the state
 * tree, so a failed or cancelled save must leave them as they were, just like the parameters.
 * Write failures are provoked through the file system itself, by a size limit, a folder in the way
 * or permission bits.
 */
#include "PresetTestSupport.h"
#include "UnprivilegedRun.h"
#include "processor/ParameterTable.h"

#include <filesystem>

using namespace brakmora;
using namespace brakmora::test;

namespace
{
using SaveResult = ProcessorPresetManager::SaveResult;

/** Tells which property changes a listener heard. */
struct PropertyRecorder : juce::ValueTree::Listener
{
    // A JUCE tree listener also hears changes in child trees, so ids from parameter nodes can land
    // here too. Repeated changes are kept, which is why the tests ask only whether an id is
    // contained.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { heard.add (id.toString()); }
    juce::StringArray heard;
};

std::filesystem::perms permissionsOf (const juce::File& f)
{
    return std::filesystem::status (f.getFullPathName().toStdString()).permissions();
}

void setPermissions (const juce::File& f, std::filesystem::perms permissions)
{
    // Without further options this replaces all permission bits instead of adding to them.
    std::filesystem::permissions (f.getFullPathName().toStdString(), permissions);
    // Reading the mode back catches a file system that ignores permission bits. The assertion
    // returns from this helper only, so the calling test runs on with the failure recorded.
    ASSERT_EQ (permissionsOf (f), permissions);
}
} // namespace

//==============================================================================
TEST_F (PresetTest, FirstStartCreatesTheFoldersAndTheDefaultPreset)
{
    // SetUp removes just the vendor folder. Taking the documents folder away as well means the
    // whole chain of parents has to be created.
    documentsFolder().deleteRecursively();
    ASSERT_FALSE (documentsFolder().exists());

    auto p = makeProcessor();

    ASSERT_TRUE (presetRoot().isDirectory());
    EXPECT_TRUE (presetRoot().getFullPathName().endsWith ("Documents/Zelvaro/Presets/Brakmora"));
    ASSERT_TRUE (defaultPresetFile().existsAsFile());
    // Being the sole entry also shows that no temporary file stayed behind.
    EXPECT_EQ (fileNamesIn (presetRoot()), juce::StringArray ("Default.rcp"));

    // Exactly the blob of a new processor: defaults, its own name, not modified.
    EXPECT_EQ (bytesOf (defaultPresetFile()), stateOf (*p));
    // Equality with the live state would hold for wrong values too, so the blob is parsed and
    // checked against the expected name, flag and parameter table.
    const auto tree = treeOf (bytesOf (defaultPresetFile()));
    EXPECT_EQ (tree["Current_Selected_Preset"].toString(), "Default");
    EXPECT_FALSE (static_cast<bool> (tree["Preset_Has_Been_Modified"]));
    for (const auto& spec : parameterTable)
        EXPECT_FLOAT_EQ (static_cast<float> (tree.getChildWithProperty ("id", spec.id)["value"]), spec.defaultValue) << spec.id;

    EXPECT_EQ (currentName (*p), "Default");
    EXPECT_FALSE (modifiedFlag (*p));
    EXPECT_TRUE (dialogs.saveRequests.empty());
}

TEST_F (PresetTest, AnExistingDefaultPresetIsLeftUntouched)
{
    // The 27 bytes are the text without its terminating zero. They are no state blob, so keeping
    // them shows that the existence of the file decides, not its content.
    const juce::MemoryBlock foreign ("not what a save would write", 27);
    writeBytes (defaultPresetFile(), foreign);

    auto p = makeProcessor();

    EXPECT_EQ (bytesOf (defaultPresetFile()), foreign);
    EXPECT_EQ (currentName (*p), "Default");
    EXPECT_FALSE (modifiedFlag (*p));
    // The drive is still at its starting value, so the foreign file had no effect on the
    // parameters.
    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.3f);
}

TEST_F (PresetTest, AFolderNamedLikeTheDefaultPresetIsKept)
{
    // Even an empty folder, which a plain rename over it would remove.
    ASSERT_TRUE (defaultPresetFile().createDirectory());

    auto p = makeProcessor();

    EXPECT_TRUE (defaultPresetFile().isDirectory());
    // fileNamesIn lists folders as well as files, so the single entry is the folder itself.
    EXPECT_EQ (fileNamesIn (presetRoot()), juce::StringArray ("Default.rcp"));
    EXPECT_EQ (currentName (*p), "Default");
}

TEST_F (PresetTest, AFolderThatCannotBeCreatedWritesNothing)
{
    // A file where the vendor folder belongs: neither root nor preset can exist.
    writeText (vendorFolder(), "in the way");

    auto p = makeProcessor();

    EXPECT_FALSE (presetRoot().exists());
    EXPECT_EQ (currentName (*p), "Default");

    // The chosen path lies below a regular file, so no parent folder can be made for it and the
    // write must fail.
    dialogs.answers.push_back (presetRoot().getChildFile ("Lead.rcp"));
    EXPECT_EQ (p->getPresetManager().savePreset (nullptr, {}), SaveResult::notWritten);
    EXPECT_FALSE (presetRoot().exists());
    // The blob carries the new name, yet a failed write must leave the state with the old one.
    EXPECT_EQ (currentName (*p), "Default") << "a save that was not written renamed the state";
    ASSERT_EQ (dialogs.failures.size(), 1u) << "the user was not told";
    EXPECT_TRUE (dialogs.failures[0].text.contains ("no file can be written in the folder")) << dialogs.failures[0].text;
}

//==============================================================================
TEST_F (PresetTest, SaveWritesExactlyTheBlobUnderTheFilesName)
{
    auto p = makeProcessor();
    auto& manager = p->getPresetManager();
    setParameter (*p, "driveKnob", 0.8f);
    // Both properties start out different from what the save must leave, so neither can be right
    // by accident.
    setPresetProperties (*p, "Before", true);

    // Only the last extension is dropped: "Bass.Warm.rcp" gives the name "Bass.Warm", with the
    // inner dot kept.
    const auto target = presetRoot().getChildFile ("Bass.Warm.rcp");
    dialogs.answers.push_back (target);
    EXPECT_EQ (manager.savePreset (nullptr, {}), SaveResult::written);

    EXPECT_EQ (currentName (*p), "Bass.Warm");
    EXPECT_FALSE (modifiedFlag (*p));
    // The state is read after the save, when it already has the new name and the cleared flag. The
    // bytes match only if the file was written with those same values.
    EXPECT_EQ (bytesOf (target), stateOf (*p));
    const auto tree = treeOf (bytesOf (target));
    EXPECT_EQ (tree["Current_Selected_Preset"].toString(), "Bass.Warm");
    EXPECT_FALSE (static_cast<bool> (tree["Preset_Has_Been_Modified"]));
    EXPECT_FLOAT_EQ (static_cast<float> (tree.getChildWithProperty ("id", "driveKnob")["value"]), 0.8f);
    EXPECT_EQ (fileNamesIn (presetRoot()), juce::StringArray ({ "Bass.Warm.rcp", "Default.rcp" }));
}

TEST_F (PresetTest, TheSaveDialogProposesTheFirstFreeName)
{
    struct Case
    {
        juce::StringArray existing;
        juce::String proposed;
    };
    // Numbering starts at 2 and stops at the first gap: with the plain name and "(2)" taken, "(3)"
    // is proposed.
    const Case cases[] = {
        { {}, "New Preset.rcp" },
        { { "New Preset.rcp" }, "New Preset(2).rcp" },
        { { "New Preset.rcp", "New Preset(2).rcp" }, "New Preset(3).rcp" },
    };

    auto p = makeProcessor();

    for (const auto& c : cases)
    {
        // One processor serves all rounds, so the files of the round before must go first. The
        // names are a finished list, so deleting while walking through it does no harm.
        for (const auto& name : fileNamesIn (presetRoot()))
            if (name.startsWith ("New Preset"))
                presetRoot().getChildFile (name).deleteFile();
        // The content is irrelevant here, as only the existence of the name counts.
        for (const auto& name : c.existing)
            writeText (presetRoot().getChildFile (name), "x");

        dialogs.saveRequests.clear();
        // No answer is queued, so the scripted dialog returns an empty File, which cancels.
        EXPECT_EQ (p->getPresetManager().savePreset (nullptr, {}), SaveResult::cancelled);

        ASSERT_EQ (dialogs.saveRequests.size(), 1u);
        const auto& request = dialogs.saveRequests.front();
        EXPECT_EQ (request.title, "Choose output file location...");
        EXPECT_EQ (request.filePatterns, "*.rcp");
        EXPECT_EQ (request.initialFileOrDirectory, presetRoot().getChildFile (c.proposed)) << c.proposed;
    }
}

TEST_F (PresetTest, ACancelledSaveChangesNothing)
{
    auto p = makeProcessor();
    setParameter (*p, "boostKnob", 3.0f);
    setPresetProperties (*p, "Lead", true);
    // Taken after the edits, so this one comparison covers the parameters as well as the two
    // properties.
    const auto before = stateOf (*p);

    EXPECT_EQ (p->getPresetManager().savePreset (nullptr, {}), SaveResult::cancelled);

    EXPECT_EQ (dialogs.saveRequests.size(), 1u);
    EXPECT_EQ (currentName (*p), "Lead");
    EXPECT_TRUE (modifiedFlag (*p));
    EXPECT_EQ (stateOf (*p), before);
    EXPECT_EQ (fileNamesIn (presetRoot()), juce::StringArray ("Default.rcp"));
}

TEST_F (PresetTest, OverwritingLeavesOnlyTheNewBlob)
{
    auto p = makeProcessor();
    const auto target = presetRoot().getChildFile ("Lead.rcp");
    // A save that wrote in place without shortening the file would leave some of these 0x5a bytes
    // behind a shorter blob.
    juce::MemoryBlock longer (8000);
    longer.fillWith (0x5a);
    writeBytes (target, longer);

    setParameter (*p, "hpKnob", 120.0f);
    EXPECT_EQ (p->getPresetManager().savePreset (nullptr, target), SaveResult::written);

    EXPECT_EQ (bytesOf (target), stateOf (*p));
    EXPECT_EQ (fileNamesIn (presetRoot()), juce::StringArray ({ "Default.rcp", "Lead.rcp" })) << "no temporary file left";
}

TEST_F (PresetTest, AFailedOverwriteKeepsTheOldPreset)
{
    auto p = makeProcessor();
    const auto target = presetRoot().getChildFile ("Lead.rcp");
    writePreset (*p, target, "Lead", 0.5f);
    const auto old = bytesOf (target);

    setParameter (*p, "driveKnob", 0.9f);
    // Starts with a value the test does not expect, so the check below depends on the save's own
    // answer.
    auto result = SaveResult::cancelled;
    {
        // The limit holds for the whole process, so it lives in its own block and is lifted before
        // the checks. Ignoring SIGXFSZ turns the oversized write into an error instead of ending
        // the process.
        const FileSizeLimit limit (16);
        ASSERT_TRUE (limit.ok);
        result = p->getPresetManager().savePreset (nullptr, target);
    }

    EXPECT_EQ (result, SaveResult::notWritten);
    EXPECT_EQ (bytesOf (target), old);
    EXPECT_EQ (fileNamesIn (presetRoot()), juce::StringArray ({ "Default.rcp", "Lead.rcp" })) << "no temporary file left";

    // Once writing works again, the same save replaces it.
    EXPECT_EQ (p->getPresetManager().savePreset (nullptr, target), SaveResult::written);
    EXPECT_EQ (bytesOf (target), stateOf (*p));
}

TEST_F (PresetTest, AFailedSaveKeepsThePresetPropertiesAndSaysWhy)
{
    struct Case
    {
        const char* what;
        const char* target; ///< inside the preset folder
        bool limitFileSize;
        bool folderInTheWay;
        // When false, the state has neither property beforehand, and undoing the save must remove
        // them again rather than leave them with empty values.
        bool propertiesBefore;
        const char* reason;
    };
    // In each row the file is called Lead.rcp, so the message names the preset "Lead" even for the
    // path below "Gone". That folder is not created for the user, and the reason is the system's
    // own text.
    const Case cases[] = {
        { "write fails", "Lead.rcp", true, false, true, "the file was not written whole" },
        { "folder in the way", "Lead.rcp", false, true, true, "a folder of that name is in the way" },
        { "no such folder", "Gone/Lead.rcp", false, false, true, "No such file or directory" },
        { "no properties before", "Lead.rcp", true, false, false, "the file was not written whole" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        auto& state = p->getValueTreeState().state;
        const auto target = presetRoot().getChildFile (c.target);

        if (c.folderInTheWay)
        {
            ASSERT_TRUE (target.createDirectory());
        }

        if (c.propertiesBefore)
        {
            setPresetProperties (*p, "Before", true);
        }
        else
        {
            // As after restoring a blob that has neither.
            state.removeProperty ("Current_Selected_Preset", nullptr);
            state.removeProperty ("Preset_Has_Been_Modified", nullptr);
        }

        dialogs.failures.clear();
        dialogs.answers.push_back (target);
        auto result = SaveResult::cancelled;
        {
            // Held by pointer because only some rows need the limit; it still ends with this
            // block, before anything is checked.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limitFileSize)
                limit = std::make_unique<FileSizeLimit> (16);
            ASSERT_TRUE (limit == nullptr || limit->ok);
            result = p->getPresetManager().savePreset (nullptr, {});
        }

        EXPECT_EQ (result, SaveResult::notWritten);
        // Presence is checked apart from the value, since a missing property and an empty one both
        // read as an empty string.
        EXPECT_EQ (state.hasProperty ("Current_Selected_Preset"), c.propertiesBefore);
        EXPECT_EQ (state.hasProperty ("Preset_Has_Been_Modified"), c.propertiesBefore);
        if (c.propertiesBefore)
        {
            EXPECT_EQ (currentName (*p), "Before");
            EXPECT_TRUE (modifiedFlag (*p));
        }

        ASSERT_EQ (dialogs.failures.size(), 1u);
        EXPECT_EQ (dialogs.failures[0].title, "Preset not saved");
        EXPECT_TRUE (dialogs.failures[0].text.startsWith ("The preset \"Lead\" could not be saved: ")) << dialogs.failures[0].text;
        EXPECT_TRUE (dialogs.failures[0].text.contains (c.reason)) << dialogs.failures[0].text;
        EXPECT_TRUE (dialogs.failures[0].text.contains (target.getFullPathName())) << dialogs.failures[0].text;

        // Clears whatever the round left, file or folder. The folder of the second row would
        // otherwise stand in the way in the last one, which uses the same path.
        target.deleteRecursively();
    }
}

TEST_F (PresetTest, TheDefaultPresetFailsQuietly)
{
    // The folder cannot exist, so neither can the default preset; nobody asked
    // for it, so nobody is told.
    writeText (vendorFolder(), "in the way");
    auto p = makeProcessor();
    EXPECT_TRUE (dialogs.failures.empty());
}

TEST_F (PresetTest, AReplacedPresetKeepsItsPermissions)
{
    using std::filesystem::perms;
    // These are 0600, 0640 and 0664. A newly created file gets one mode from the umask, so at most
    // one of them could match without the mode being carried over.
    const perms modes[] = {
        perms::owner_read | perms::owner_write,
        perms::owner_read | perms::owner_write | perms::group_read,
        perms::owner_read | perms::owner_write | perms::group_read | perms::group_write | perms::others_read,
    };

    auto p = makeProcessor();
    const auto target = presetRoot().getChildFile ("Lead.rcp");

    for (const auto mode : modes)
    {
        // The trace prints the mode in decimal: 0600 appears as 384, 0640 as 416 and 0664 as 436.
        SCOPED_TRACE (static_cast<int> (mode));
        writePreset (*p, target, "Lead", 0.5f);
        setPermissions (target, mode);

        setParameter (*p, "driveKnob", 0.7f);
        ASSERT_EQ (p->getPresetManager().savePreset (nullptr, target), SaveResult::written);

        EXPECT_EQ (bytesOf (target), stateOf (*p));
        EXPECT_EQ (static_cast<int> (permissionsOf (target)), static_cast<int> (mode));
    }
}

TEST_F (PresetTest, AReadOnlyPresetIsLeftAsItIs)
{
    // The child process runs under another user id, so it passes over this branch and does the
    // real work below; it cannot start a further child.
    if (runsAsRoot())
    {
        // Root may write into any file: the test runs again as nobody.
        const auto run = runCurrentTestAsNobody();
        // A machine without the means for such a run skips the test instead of failing it.
        if (run.outcome == UnprivilegedRun::Outcome::impossible)
            GTEST_SKIP() << "root writes into read-only files and no run as the user nobody could be made: " << run.output;
        EXPECT_EQ (run.outcome, UnprivilegedRun::Outcome::passed) << run.output;
        return;
    }

    auto p = makeProcessor();
    const auto target = presetRoot().getChildFile ("Lead.rcp");
    writePreset (*p, target, "Lead", 0.5f);
    // The folder stays writable, so a temporary file renamed over the target would succeed. The
    // refusal therefore has to come from the target's own permission bits.
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    setPermissions (target, readOnly);
    const auto old = bytesOf (target);

    setParameter (*p, "driveKnob", 0.9f);
    // A successful save would clear the flag, so finding it still set afterwards shows that the
    // properties were kept.
    setPresetProperties (*p, "Lead", true);
    dialogs.answers.push_back (target);

    EXPECT_EQ (p->getPresetManager().savePreset (nullptr, {}), SaveResult::notWritten);

    EXPECT_EQ (bytesOf (target), old);
    EXPECT_EQ (static_cast<int> (permissionsOf (target)), static_cast<int> (readOnly));
    EXPECT_EQ (fileNamesIn (presetRoot()), juce::StringArray ({ "Default.rcp", "Lead.rcp" })) << "no temporary file left";
    EXPECT_EQ (currentName (*p), "Lead");
    EXPECT_TRUE (modifiedFlag (*p));
    ASSERT_EQ (dialogs.failures.size(), 1u);
    EXPECT_TRUE (dialogs.failures[0].text.contains ("the file is read-only")) << dialogs.failures[0].text;
}

TEST_F (PresetTest, SavingFromTheBoxHidesItsOwnPropertyChanges)
{
    auto p = makeProcessor();
    // The first recorder plays the box that asks for the save, the second any other listener on
    // the same tree.
    PropertyRecorder excluded, other;
    auto& state = p->getValueTreeState().state;
    state.addListener (&excluded);
    state.addListener (&other);

    p->getPresetManager().savePreset (&excluded, presetRoot().getChildFile ("Lead.rcp"));

    // The recorders are destroyed before the processor, so they must leave its tree first.
    state.removeListener (&excluded);
    state.removeListener (&other);
    EXPECT_FALSE (excluded.heard.contains ("Current_Selected_Preset"));
    EXPECT_FALSE (excluded.heard.contains ("Preset_Has_Been_Modified"));
    // Proves that the change was announced at all. The flag was already false, and JUCE reports no
    // change for an equal value, so only the name is expected here.
    EXPECT_TRUE (other.heard.contains ("Current_Selected_Preset"));
}

//==============================================================================
TEST_F (PresetTest, LoadingTakesTheNameStoredInTheFile)
{
    auto p = makeProcessor();
    auto& manager = p->getPresetManager();
    setParameter (*p, "driveKnob", 0.65f);
    manager.savePreset (nullptr, presetRoot().getChildFile ("Lead.rcp"));

    // Renamed outside the plug-in, then the state moves on.
    ASSERT_TRUE (presetRoot().getChildFile ("Lead.rcp").moveFileTo (presetRoot().getChildFile ("Renamed.rcp")));
    // Name, flag and drive all move away from the saved values, so what is found after loading
    // must come from the file.
    setParameter (*p, "driveKnob", 0.2f);
    setPresetProperties (*p, "Else", true);

    manager.loadPreset (presetRoot().getChildFile ("Renamed.rcp"), nullptr);

    // The name inside the blob wins over the file's new name "Renamed".
    EXPECT_EQ (currentName (*p), "Lead");
    EXPECT_FALSE (modifiedFlag (*p));
    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.65f);
    EXPECT_TRUE (dialogs.openRequests.empty());
}

TEST_F (PresetTest, UnreadablePresetFilesLeaveTheStateAndRebindTheBox)
{
    auto p = makeProcessor();
    auto& manager = p->getPresetManager();
    auto& parameters = p->getValueTreeState();
    PresetBox box (manager);
    PresetBoxInspector inspector (box);

    struct Case
    {
        // Serves as file name, as the name in the live tree and as the failure label.
        const char* name;
        juce::MemoryBlock bytes;
    };
    const char zeroFirst[] = { 0, 'B', 'r', 'a' };
    // Half of a real blob begins like a valid preset, so only reading on reveals that it is
    // incomplete.
    auto truncated = stateOf (*p);
    truncated.setSize (truncated.getSize() / 2);
    const Case cases[] = {
        { "empty", {} },
        { "zero first byte", juce::MemoryBlock (zeroFirst, sizeof zeroFirst) },
        { "text", juce::MemoryBlock ("<preset drive=\"1\"/>", 19) },
        { "cut short", truncated },
    };

    setParameter (*p, "lpKnob", 5000.0f);

    for (const auto& c : cases)
    {
        // The box is made to hold a stale tree, so the rebinding shows.
        auto fresh = parameters.copyState();
        fresh.setProperty ("Current_Selected_Preset", c.name, nullptr);
        // The order matters: while detached, the box does not hear the state being replaced and
        // stays on the old tree. It is attached again so that loadPreset meets it as a registered
        // listener.
        parameters.state.removeListener (&box);
        parameters.replaceState (fresh);
        parameters.state.addListener (&box);
        // Confirms that the box is stale, without which the check after loading would prove
        // nothing.
        ASSERT_NE (inspector.boundName(), juce::String (c.name));

        const auto before = stateOf (*p);
        const auto file = presetRoot().getChildFile (juce::String (c.name) + ".rcp");
        // For the empty case this leaves an existing file of zero bytes, so the file counts as
        // unreadable and not as missing.
        writeBytes (file, c.bytes);

        manager.loadPreset (file, &box);

        EXPECT_EQ (stateOf (*p), before) << c.name;
        // The live tree bears the case's name, so the box can show it only after being bound to
        // that tree, although nothing was loaded.
        EXPECT_EQ (inspector.boundName(), juce::String (c.name)) << "box not rebound: " << c.name;
    }
    EXPECT_TRUE (dialogs.openRequests.empty());
}

TEST_F (PresetTest, AMissingFileAsksWithTheOpenDialog)
{
    auto p = makeProcessor();
    auto& manager = p->getPresetManager();
    const auto chosen = presetRoot().getChildFile ("Chosen.rcp");
    // Works on a copy of the state, so the live drive and name remain unchanged until the file is
    // loaded.
    writePreset (*p, chosen, "Chosen", 0.44f);

    // Cancelled: nothing changes.
    const auto before = stateOf (*p);
    manager.loadPreset (presetRoot().getChildFile ("Gone.rcp"), nullptr);
    ASSERT_EQ (dialogs.openRequests.size(), 1u);
    EXPECT_EQ (dialogs.openRequests[0].title, "Choose preset...");
    EXPECT_EQ (dialogs.openRequests[0].initialFileOrDirectory, presetRoot());
    EXPECT_EQ (dialogs.openRequests[0].filePatterns, "*.rcp");
    EXPECT_EQ (stateOf (*p), before);

    // Confirmed: the chosen file loads.
    dialogs.answers.push_back (chosen);
    // An empty File is treated like a missing one and opens the dialog, which now has an answer.
    manager.loadPreset ({}, nullptr);
    EXPECT_EQ (dialogs.openRequests.size(), 2u);
    EXPECT_EQ (currentName (*p), "Chosen");
    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.44f);
}

TEST_F (PresetTest, AFolderIsNoPresetAndRebindsNothing)
{
    auto p = makeProcessor();
    auto& parameters = p->getValueTreeState();
    PresetBox box (p->getPresetManager());
    PresetBoxInspector inspector (box);
    const auto folder = presetRoot().getChildFile ("Folder.rcp");
    ASSERT_TRUE (folder.createDirectory());

    parameters.state.removeListener (&box);
    // The live tree is called "Live" while the detached box still holds the one called "Default",
    // so the two can be told apart.
    parameters.replaceState (parameters.copyState().setProperty ("Current_Selected_Preset", "Live", nullptr));
    parameters.state.addListener (&box);
    const auto before = stateOf (*p);

    p->getPresetManager().loadPreset (folder, &box);

    EXPECT_EQ (stateOf (*p), before);
    // The old name shows that the box was left alone, in contrast to an unreadable file, after
    // which it is rebound.
    EXPECT_EQ (inspector.boundName(), "Default");
    // The folder exists, so it does not count as a missing file that would open the dialog.
    EXPECT_TRUE (dialogs.openRequests.empty());
}

TEST_F (PresetTest, LoadingByItemIndex)
{
    auto p = makeProcessor();
    auto& manager = p->getPresetManager();
    const auto listed = presetRoot().getChildFile ("Listed.rcp");
    // Never created on disk, so it stands for a listed preset that was removed outside the
    // plug-in.
    const auto deleted = presetRoot().getChildFile ("Deleted.rcp");
    writePreset (*p, listed, "Listed", 0.71f);
    manager.presetFiles = { listed, deleted };

    // A JUCE combo box reports -1 when nothing is selected, so this index must do nothing, not
    // even ask.
    manager.loadPresetAt (-1, nullptr);
    EXPECT_TRUE (dialogs.openRequests.empty()) << "-1 is no item";

    manager.loadPresetAt (0, nullptr);
    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.71f);
    EXPECT_TRUE (dialogs.openRequests.empty());

    // Past the end, before the start, or a file deleted outside: the dialog.
    for (const int index : { 1, 2, -2 })
    {
        // With two entries listed, 1 is the file that does not exist, 2 is past the end and -2 is
        // before the start. Clearing first lets each index be counted alone; with no answer
        // queued, each dialog cancels.
        dialogs.openRequests.clear();
        manager.loadPresetAt (index, nullptr);
        EXPECT_EQ (dialogs.openRequests.size(), 1u) << index;
    }
}

/*
 * Runs the preset box against real files in a preset folder and a live processor. A test arranges
 * files, parameter values or state properties, builds a box on the processor's preset manager, and
 * then compares the box, the files and the state. The box reads the folder when it is built or
 * rebuilt, so files changed after that leave its list stale, which some tests rely on. Picks,
 * steps and the modified flag take effect through the message queue, so messages are pumped before
 * such results are judged. Dialogs are scripted: a queued answer is the file the user chooses, and
 * no answer means the dialog is cancelled.
 */
#include "PresetTestSupport.h"

#include <filesystem>
#include <thread>

using namespace brakmora;
using namespace brakmora::test;

namespace
{
// Lists the items flat, in index order, including those inside sub-menus. Sub-menus themselves are
// not items and leave no entry here.
juce::StringArray itemTexts (const PresetBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}

// Names of the manager's files in array order. The box finds the file of an item by its index, so
// the tests compare this list with itemTexts to show that both run in step.
juce::StringArray listedNames (ProcessorPresetManager& manager)
{
    juce::StringArray names;
    for (const auto& f : manager.presetFiles)
        names.add (f.getFileNameWithoutExtension());
    return names;
}

/** The top-level entries of a menu: sub-menus as "name/", items by text. */
juce::StringArray entriesOf (const juce::PopupMenu& menu)
{
    juce::StringArray entries;
    // The false keeps the iterator on the top level; with true it would go down into the sub-menus
    // and mix their items in.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        entries.add (it.getItem().text + (it.getItem().subMenu != nullptr ? "/" : ""));
    return entries;
}

// Looks only at the top level and skips a plain item with the same text. The pointer still belongs
// to the menu, so it must not be used after the box has rebuilt its list. Returns nullptr where
// there is no such sub-menu.
const juce::PopupMenu* subMenuNamed (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}

// The standard call takes the target first and the link second, the reverse of this helper. It
// throws where the link cannot be made, so a test does not go on without its link.
void makeLink (const juce::File& link, const juce::File& target)
{
    std::filesystem::create_directory_symlink (target.getFullPathName().toStdString(), link.getFullPathName().toStdString());
}
} // namespace

class PresetBoxTest : public PresetTest
{
protected:
    /** Presets A, B and C in the root, each with its own drive value. */
    void writeThreePresets (CorvaneAudioProcessor& p)
    {
        // With Default gone the list is exactly A, B, C at the indices 0, 1 and 2, which the
        // stepping tests count on.
        defaultPresetFile().deleteFile();
        writePreset (p, presetRoot().getChildFile ("A.rcp"), "A", 0.2f);
        writePreset (p, presetRoot().getChildFile ("B.rcp"), "B", 0.5f);
        writePreset (p, presetRoot().getChildFile ("C.rcp"), "C", 0.8f);
    }

    // The value writeThreePresets stored under that name. Any name other than A or B gives the
    // value of C, so pass only those three.
    static float driveOf (const juce::String& name) { return name == "A" ? 0.2f : name == "B" ? 0.5f : 0.8f; }
};

//==============================================================================
TEST_F (PresetBoxTest, ANewBoxShowsTheCurrentPresetAndLoadsNothing)
{
    auto p = makeProcessor();
    // Moved away from the preset's value before the box exists, so that a load caused by opening
    // the box would show as a changed knob.
    setParameter (*p, "driveKnob", 0.9f);

    // Building the box selects an item, which could queue its change handler. The pump after it
    // gives such a handler the chance to run before the value is checked.
    PresetBox box (p->getPresetManager());
    pumpMessages();

    EXPECT_EQ (box.getTextWhenNothingSelected(), "No Preset Selected");
    EXPECT_EQ (box.getTextWhenNoChoicesAvailable(), "No Presets In Directory");
    EXPECT_EQ (itemTexts (box), juce::StringArray ("Default"));
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getText(), "Default");
    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.9f) << "opening the box loaded a preset";
}

TEST_F (PresetBoxTest, PresetsAreSortedByNameWithoutRegardToCase)
{
    auto p = makeProcessor();
    // The names mix upper and lower case in both stem and extension. The last two must be left
    // out: one has another extension, the other is the bare word without a dot.
    for (const auto* name : { "C.rcp", "Lead.rcp", "b.rcp", "Lead2.rcp", "a.RCP", "Lead-2.rcp", "notes.txt", "rcp" })
        writeText (presetRoot().getChildFile (name), "x");

    PresetBox box (p->getPresetManager());

    // The order is that of the full file names, extension included: "Lead-2.rcp" comes before
    // "Lead.rcp" because '-' sorts before '.', and "Lead2.rcp" comes last because '2' sorts after
    // it. Sorting the bare names would put "Lead" first.
    const juce::StringArray expected ({ "a", "b", "C", "Default", "Lead-2", "Lead", "Lead2" });
    EXPECT_EQ (itemTexts (box), expected);
    EXPECT_EQ (listedNames (p->getPresetManager()), expected) << "files follow the items";
    EXPECT_EQ (p->getPresetManager().presetFiles[0], presetRoot().getChildFile ("a.RCP"));
    // Ids start at 1 because a combo box uses the id 0 for no selection.
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_EQ (box.getItemId (i), i + 1);
}

TEST_F (PresetBoxTest, SubFoldersComeFirstAsSubMenus)
{
    auto p = makeProcessor();
    writeText (presetRoot().getChildFile ("Z.rcp"), "x");
    writeText (presetRoot().getChildFile ("Bass.Old/Deep.rcp"), "x");
    writeText (presetRoot().getChildFile ("Bass.Old/Inner/X.rcp"), "x");
    ASSERT_TRUE (presetRoot().getChildFile ("Empty").createDirectory());

    PresetBox box (p->getPresetManager());
    const auto& root = *box.getRootMenu();

    // The two folders are looked up by name, while the presets must stand at the positions 2 and
    // 3, which proves that both folders come before them.
    const auto entries = entriesOf (root);
    ASSERT_EQ (entries.size(), 4);
    EXPECT_TRUE (entries.contains ("Bass/")) << "shown without its extension";
    EXPECT_TRUE (entries.contains ("Empty/"));
    EXPECT_EQ (entries[2], "Default");
    EXPECT_EQ (entries[3], "Z");

    const auto* bass = subMenuNamed (root, "Bass");
    ASSERT_NE (bass, nullptr);
    EXPECT_EQ (entriesOf (*bass), juce::StringArray ({ "Inner/", "Deep" }));

    // Depth first: ids and files in the order the menu shows them.
    EXPECT_EQ (itemTexts (box), juce::StringArray ({ "X", "Deep", "Default", "Z" }));
    EXPECT_EQ (listedNames (p->getPresetManager()), itemTexts (box));
    EXPECT_EQ (p->getPresetManager().presetFiles[0], presetRoot().getChildFile ("Bass.Old/Inner/X.rcp"));
    // Indices count across sub-menus: X is 0 and Deep is 1, so Default has index 2 although it is
    // the first preset of the root.
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
}

TEST_F (PresetBoxTest, AFolderWithoutPresetsOffersNoChoices)
{
    auto p = makeProcessor();
    defaultPresetFile().deleteFile();

    PresetBox box (p->getPresetManager());
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getRootMenu()->getNumItems(), 0);
    EXPECT_EQ (box.getText(), "Default") << "an unlisted name is shown as text";

    ASSERT_TRUE (presetRoot().getChildFile ("Empty").createDirectory());
    box.refreshPresetList();
    // A sub-menu is no item, so the count stays 0 while the root menu does have an entry for the
    // empty folder.
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (entriesOf (*box.getRootMenu()), juce::StringArray ("Empty/"));
}

TEST_F (PresetBoxTest, AnUnusablePresetFolderListsNothing)
{
    // A plain file takes the folder's path before the processor is made, so the preset folder
    // below it cannot be created or read.
    writeText (vendorFolder(), "in the way");
    auto p = makeProcessor();

    PresetBox box (p->getPresetManager());
    EXPECT_EQ (box.getRootMenu()->getNumItems(), 0);
    EXPECT_TRUE (p->getPresetManager().presetFiles.isEmpty());
}

//==============================================================================
TEST_F (PresetBoxTest, SavingListsSelectsAndReadsBackTheNewPreset)
{
    auto p = makeProcessor();
    PresetBox box (p->getPresetManager());
    setParameter (*p, "driveKnob", 0.6f);
    // The flag is set later, from the message queue. Without this wait it could arrive after the
    // save and mark the new preset as modified.
    ASSERT_TRUE (pumpUntil ([&] { return modifiedFlag (*p); }));

    const auto target = presetRoot().getChildFile ("Lead.rcp");
    dialogs.answers.push_back (target);
    box.savePreset();

    // The name and the cleared flag are part of the state, so equal bytes show that the file was
    // written with the same name and flag the processor ends up with.
    EXPECT_EQ (bytesOf (target), stateOf (*p));
    EXPECT_EQ (itemTexts (box), juce::StringArray ({ "Default", "Lead" }));
    EXPECT_EQ (box.getText(), "Lead") << "not modified, so no mark";
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    EXPECT_FALSE (modifiedFlag (*p));

    // The rebuild queued a run of the change handler, which reads the file back.
    setParameter (*p, "driveKnob", 0.1f);
    // The knob was moved to 0.1 after the save, so only reading the file can bring back 0.6. The
    // result of the wait is not checked here because the next line reports the actual value.
    pumpUntil ([&] { return parameterValue (*p, "driveKnob") == 0.6f; });
    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.6f);
    EXPECT_EQ (currentName (*p), "Lead");
}

TEST_F (PresetBoxTest, ACancelledSaveFromTheBoxKeepsEverything)
{
    auto p = makeProcessor();
    PresetBox box (p->getPresetManager());
    setParameter (*p, "driveKnob", 0.9f);
    ASSERT_TRUE (pumpUntil ([&] { return modifiedFlag (*p); }));

    // No answer is queued, so the dialog returns as cancelled. The request count below proves that
    // it was opened at all.
    box.savePreset();
    pumpMessages();

    EXPECT_EQ (dialogs.saveRequests.size(), 1u);
    EXPECT_EQ (currentName (*p), "Default");
    EXPECT_TRUE (modifiedFlag (*p));
    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.9f) << "the unsaved change was thrown away";
    // The flag is set, yet no mark is shown, because a cancelled save does not rebuild the list.
    EXPECT_EQ (box.getText(), "Default");
    EXPECT_EQ (fileNamesIn (presetRoot()), juce::StringArray ("Default.rcp"));
}

TEST_F (PresetBoxTest, AFailedSaveFromTheBoxChangesNothingAndSaysWhy)
{
    auto p = makeProcessor();
    const auto lead = presetRoot().getChildFile ("Lead.rcp");
    writePreset (*p, lead, "Lead", 0.5f);
    // Loaded for real, so that Lead is the current preset and the save below goes over an existing
    // file.
    p->getPresetManager().loadPreset (lead, nullptr);
    PresetBox box (p->getPresetManager());
    ASSERT_EQ (box.getText(), "Lead");

    setParameter (*p, "driveKnob", 0.9f);
    ASSERT_TRUE (pumpUntil ([&] { return modifiedFlag (*p); }));
    const auto old = bytesOf (lead);

    dialogs.answers.push_back (lead);
    {
        // The limit is far too small for a preset, so the write breaks off part way. The block
        // ends the limit's lifetime straight after the save, before anything else is checked.
        const FileSizeLimit limit (16);
        ASSERT_TRUE (limit.ok);
        box.savePreset();
    }
    // A failed save must not leave a load in the queue. Pumping gives such a load time to run and
    // put 0.5 back over the 0.9.
    pumpMessages (100);

    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.9f) << "the old preset was loaded over the unsaved change";
    EXPECT_EQ (currentName (*p), "Lead");
    EXPECT_TRUE (modifiedFlag (*p));
    EXPECT_EQ (box.getText(), "Lead");
    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    EXPECT_EQ (bytesOf (lead), old);

    ASSERT_EQ (dialogs.failures.size(), 1u) << "the user was not told";
    EXPECT_EQ (dialogs.failures[0].title, "Preset not saved");
    EXPECT_TRUE (dialogs.failures[0].text.contains ("\"Lead\" could not be saved: the file was not written whole"))
        << dialogs.failures[0].text;
}

TEST_F (PresetBoxTest, ASaveKeepsItsValuesWhereAnotherPresetHasItsName)
{
    // One place to save to, together with another preset that already has the same name. A box
    // that found the saved preset by name alone would pick the wrong file.
    struct Case
    {
        const char* what;
        const char* other;  ///< a listed preset of the same name, inside the preset folder
        juce::File target;  ///< where the user saves
        bool listed;        ///< whether the saved file is in the list
    };
    // In the first case the list becomes Sub/Lead, Default, Lead, so a search by name would stop
    // at index 0 and load 0.2 instead of the saved 0.9. In the second the only listed Lead is the
    // other preset, and the saved file has no item.
    const Case cases[] = {
        { "root while a sub-folder holds the name", "Sub/Lead.rcp", presetRoot().getChildFile ("Lead.rcp"), true },
        { "outside the preset folder", "Lead.rcp", documentsFolder().getChildFile ("Elsewhere/Lead.rcp"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        const auto other = presetRoot().getChildFile (c.other);
        writePreset (*p, other, "Lead", 0.2f);
        ASSERT_TRUE (c.target.getParentDirectory().createDirectory());

        PresetBox box (p->getPresetManager());
        ASSERT_EQ (box.getText(), "Default") << "an item is shown, so a rebuild queues a load";
        setParameter (*p, "driveKnob", 0.9f);
        ASSERT_TRUE (pumpUntil ([&] { return modifiedFlag (*p); }));

        dialogs.answers.push_back (c.target);
        box.savePreset();
        pumpMessages (100);

        EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.9f) << "another file was loaded after the save";
        EXPECT_EQ (bytesOf (c.target), stateOf (*p));
        EXPECT_EQ (currentName (*p), "Lead");
        EXPECT_FALSE (modifiedFlag (*p));
        EXPECT_EQ (box.getText(), "Lead");
        // Read from the file itself: the other preset must still hold its 0.2, neither overwritten
        // by the save nor changed by a load.
        EXPECT_EQ (treeOf (bytesOf (other)).getChildWithProperty ("id", "driveKnob")["value"], juce::var (0.2f)) << "the other preset changed";

        if (c.listed)
        {
            const auto index = box.getSelectedItemIndex();
            // With nothing selected the index is -1, and the array would give back an empty file.
            // The check stops the test with a clear cause instead.
            ASSERT_TRUE (juce::isPositiveAndBelow (index, p->getPresetManager().presetFiles.size()));
            // Files are compared, not names, because both items read "Lead".
            EXPECT_EQ (p->getPresetManager().presetFiles[index], c.target) << "the item of the file just saved is selected";
        }

        // Each round needs a folder without the presets of the round before. The second target
        // lies outside the preset folder, so its own folder is deleted as well.
        removePresetFolders();
        c.target.getParentDirectory().deleteRecursively();
    }
}

TEST_F (PresetBoxTest, PickingTheShownPresetAgain)
{
    // A pick of the item that is selected and shown under its own name sends
    // nothing, so the changed values stay; with the mark shown it loads.
    for (const bool markShown : { false, true })
    {
        SCOPED_TRACE (markShown ? "Lead* shown" : "Lead shown");
        auto p = makeProcessor();
        const auto lead = presetRoot().getChildFile ("Lead.rcp");
        writePreset (*p, lead, "Lead", 0.5f);
        p->getPresetManager().loadPreset (lead, nullptr);
        PresetBox box (p->getPresetManager());

        setParameter (*p, "driveKnob", 0.9f);
        ASSERT_TRUE (pumpUntil ([&] { return modifiedFlag (*p); }));
        // The rebuild changes the text to "Lead*", which matches no item, so nothing counts as
        // selected and the pick below is a real change.
        if (markShown)
            box.refreshPresetList();
        ASSERT_EQ (box.getText(), markShown ? "Lead*" : "Lead");

        // Index 1 is Lead, after Default. The file holds 0.5 and the knob stands at 0.9, so the
        // value afterwards tells whether the pick loaded the file.
        box.setSelectedId (box.getItemId (1)); // as a pick from the pop-up does
        pumpMessages (100);

        EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), markShown ? 0.5f : 0.9f);
        EXPECT_EQ (modifiedFlag (*p), ! markShown);
        EXPECT_EQ (box.getText(), "Lead");
        EXPECT_EQ (currentName (*p), "Lead");
        removePresetFolders();
    }
}

//==============================================================================
TEST_F (PresetBoxTest, TurningAKnobMarksThePresetModifiedAndARebuildShowsIt)
{
    auto p = makeProcessor();
    PresetBox box (p->getPresetManager());

    setParameter (*p, "hpKnob", 200.0f);
    ASSERT_TRUE (pumpUntil ([&] { return modifiedFlag (*p); })) << "the flag was never set";
    EXPECT_EQ (box.getText(), "Default") << "the mark waits for a rebuild";

    box.refreshPresetList();
    EXPECT_EQ (box.getText(), "Default*");
    // The selection depends on the text matching an item, and "Default*" matches none. Stepping
    // and deleting therefore start from no selection while the mark is shown.
    EXPECT_EQ (box.getSelectedItemIndex(), -1);

    // A name that no listed preset has: the mark alone.
    setPresetProperties (*p, "Unlisted", true);
    box.refreshPresetList();
    EXPECT_EQ (box.getText(), "*");
}

TEST_F (PresetBoxTest, AChangeOnAHostThreadIsMarkedOnTheMessageThread)
{
    auto p = makeProcessor();
    PresetBox box (p->getPresetManager());
    setParameter (*p, "drymixKnob", 40.0f);

    // Taking the state writes the new value into the tree on the host's thread.
    std::thread host ([&] { stateOf (*p); });
    // Once the thread has ended, the tree has the new value, but no message has been handled yet.
    // The flag must still be clear here and may be set only by the pump below.
    host.join();
    EXPECT_FALSE (modifiedFlag (*p)) << "written from the host's thread";

    ASSERT_TRUE (pumpUntil ([&] { return modifiedFlag (*p); }));
}

TEST_F (PresetBoxTest, APendingMarkIsDroppedWithTheBox)
{
    auto p = makeProcessor();
    // Held by pointer so that the box can be destroyed while its mark is still waiting in the
    // queue.
    auto box = std::make_unique<PresetBox> (p->getPresetManager());
    setParameter (*p, "drymixKnob", 40.0f);

    std::thread host ([&] { stateOf (*p); });
    host.join();
    // Destroyed before any message is pumped. The pending mark must then do nothing, neither set
    // the flag nor touch the box that is gone.
    box.reset();
    pumpMessages (50);

    EXPECT_FALSE (modifiedFlag (*p));
}

TEST_F (PresetBoxTest, TheBoxFollowsAHostRestore)
{
    for (const bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "host thread" : "message thread");
        auto p = makeProcessor();
        writePreset (*p, presetRoot().getChildFile ("Lead.rcp"), "Lead", 0.4f);
        PresetBox box (p->getPresetManager());
        // The text changes only with a rebuild, so the bound values are read directly to see
        // whether the box has moved over to the restored tree.
        PresetBoxInspector inspector (box);

        // A deep copy, so the edits below do not reach the live tree. Only the restore can bring
        // the new name and flag to the box.
        auto restored = p->getValueTreeState().copyState();
        restored.setProperty ("Current_Selected_Preset", "Lead", nullptr);
        restored.setProperty ("Preset_Has_Been_Modified", true, nullptr);
        juce::MemoryBlock blob;
        {
            // The false starts the block afresh instead of appending. The stream may reserve more
            // than it writes and settles the block's size when it is destroyed, so the inner block
            // must end before the size is used.
            juce::MemoryOutputStream out (blob, false);
            restored.writeToStream (out);
        }
        const auto restore = [&] { p->setStateInformation (blob.getData(), static_cast<int> (blob.getSize())); };

        if (onHostThread)
            std::thread (restore).join();
        else
            restore();

        // The box may follow a restore from the host's thread only once a message has been
        // handled, so the name is waited for in both rounds.
        pumpUntil ([&] { return inspector.boundName() == "Lead"; });
        EXPECT_EQ (inspector.boundName(), "Lead");
        EXPECT_TRUE (inspector.boundFlag());

        box.refreshPresetList();
        EXPECT_EQ (box.getText(), "Lead*");

        // Writes go into the live tree too.
        setPresetProperties (*p, "Lead", false);
        // Clearing the flag and rebuilding takes the mark off, so Lead is selected again. Deleting
        // needs that selection, and the emptied name must show up in the processor's current tree,
        // not in the one the restore replaced.
        box.refreshPresetList();
        box.deletePreset();
        EXPECT_EQ (currentName (*p), "");
        EXPECT_FALSE (presetRoot().getChildFile ("Lead.rcp").exists());
    }
}

//==============================================================================
TEST_F (PresetBoxTest, PickingAnItemLoadsItWithoutMarkingIt)
{
    auto p = makeProcessor();
    writeThreePresets (*p);
    // A stored value outside its range: the load itself writes the clamped
    // value into the tree, which must not count as a change by the user.
    auto tree = treeOf (bytesOf (presetRoot().getChildFile ("C.rcp")));
    // 30 lies above the parameter's range and is expected to come back as 12, so loading C makes
    // the processor correct the tree by itself.
    tree.getChildWithProperty ("id", "intrimKnob").setProperty ("value", 30.0f, nullptr);
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream out (blob, false);
        tree.writeToStream (out);
    }
    writeBytes (presetRoot().getChildFile ("C.rcp"), blob);

    setPresetProperties (*p, "A", false);
    PresetBox box (p->getPresetManager());
    ASSERT_EQ (box.getText(), "A");

    box.setSelectedItemIndex (2, juce::sendNotificationAsync); // as a pick from the pop-up does
    ASSERT_TRUE (pumpUntil ([&] { return currentName (*p) == "C"; }));
    // The name is set before late changes of the load have been handled. This pump lets a wrong
    // mark appear before the flag is checked.
    pumpMessages();

    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.8f);
    EXPECT_FLOAT_EQ (parameterValue (*p, "intrimKnob"), 12.0f);
    EXPECT_FALSE (modifiedFlag (*p)) << "the load's own changes counted as a modification";
    EXPECT_EQ (box.getText(), "C");
}

TEST_F (PresetBoxTest, NextAndPreviousStepThroughTheList)
{
    auto p = makeProcessor();
    writeThreePresets (*p);
    setPresetProperties (*p, "A", false);
    PresetBox box (p->getPresetManager());

    // A step and the preset it must reach. Each row starts from the result of the row above, so
    // their order matters: A, B, C, A, C, B.
    struct Step
    {
        void (PresetBox::*action)();
        const char* expected;
    };
    const Step steps[] = {
        { &PresetBox::nextPreset, "B" },
        { &PresetBox::nextPreset, "C" },
        { &PresetBox::nextPreset, "A" }, // from the last to the first
        { &PresetBox::previousPreset, "C" }, // from the first to the last
        { &PresetBox::previousPreset, "B" },
    };

    for (const auto& step : steps)
    {
        (box.*step.action)();
        // A step only queues the load. The next one must wait for it, or the name and values of
        // two steps could mix.
        ASSERT_TRUE (pumpUntil ([&] { return currentName (*p) == step.expected; })) << step.expected;
        EXPECT_EQ (box.getText(), step.expected);
        EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), driveOf (step.expected));
    }
}

TEST_F (PresetBoxTest, NextAndPreviousFromAModifiedPreset)
{
    // With "B*" shown nothing is selected, so the steps start from the ends of the list: next goes
    // to the first item, A, and previous to the last, C. Counted from B itself they would give C
    // and A.
    const std::pair<void (PresetBox::*)(), const char*> cases[] = {
        { &PresetBox::nextPreset, "A" },
        { &PresetBox::previousPreset, "C" },
    };

    for (const auto& [action, expected] : cases)
    {
        auto p = makeProcessor();
        writeThreePresets (*p);
        setPresetProperties (*p, "B", true);
        PresetBox box (p->getPresetManager());
        ASSERT_EQ (box.getText(), "B*");

        (box.*action)();
        ASSERT_TRUE (pumpUntil ([&] { return currentName (*p) == expected; })) << expected;
        EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), driveOf (expected));
    }
}

TEST_F (PresetBoxTest, NextAndPreviousWithOneOrNoItemsLoadNothing)
{
    for (const bool oneItem : { true, false })
    {
        for (const auto action : { &PresetBox::nextPreset, &PresetBox::previousPreset })
        {
            SCOPED_TRACE (oneItem ? "one item" : "no items");
            auto p = makeProcessor();
            if (! oneItem)
                defaultPresetFile().deleteFile();
            // "Gone" has no file, so with an empty list the box shows it as plain text until the
            // step clears it.
            setPresetProperties (*p, oneItem ? "Default" : "Gone", false);
            PresetBox box (p->getPresetManager());
            ASSERT_EQ (box.getNumItems(), oneItem ? 1 : 0);

            // Set after the box is built, so that any load by the step would show as a changed
            // value. With one item a step leads back to the item already shown, which must not
            // reload it.
            setParameter (*p, "driveKnob", 0.9f);
            (box.*action)();
            pumpMessages();

            EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.9f) << "a preset was loaded";
            EXPECT_TRUE (dialogs.openRequests.empty());
            EXPECT_EQ (box.getText(), oneItem ? "Default" : "") << "with no items only the text is cleared";
        }
    }
}

//==============================================================================
TEST_F (PresetBoxTest, DeleteRemovesTheFileAtOnceAndKeepsTheValues)
{
    auto p = makeProcessor();
    writeThreePresets (*p);
    // A real load, so that the knob holds B's 0.5. Deleting must take away the file and the name
    // but leave this value.
    p->getPresetManager().loadPreset (presetRoot().getChildFile ("B.rcp"), nullptr);
    PresetBox box (p->getPresetManager());
    ASSERT_EQ (box.getText(), "B");

    box.deletePreset();
    pumpMessages();

    EXPECT_FALSE (presetRoot().getChildFile ("B.rcp").exists());
    EXPECT_EQ (itemTexts (box), juce::StringArray ({ "A", "C" }));
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (currentName (*p), "");
    EXPECT_FALSE (modifiedFlag (*p));
    EXPECT_FLOAT_EQ (parameterValue (*p, "driveKnob"), 0.5f);
}

TEST_F (PresetBoxTest, DeleteWithNothingSelectedDoesNothing)
{
    auto p = makeProcessor();
    writeThreePresets (*p);
    // The flag gives "A*", which matches no item. Deleting goes by the selection and not by the
    // current name, so the file of A must stay.
    setPresetProperties (*p, "A", true);
    PresetBox box (p->getPresetManager());
    ASSERT_EQ (box.getText(), "A*");

    box.deletePreset();

    EXPECT_TRUE (presetRoot().getChildFile ("A.rcp").existsAsFile());
    EXPECT_EQ (currentName (*p), "A");
    EXPECT_TRUE (modifiedFlag (*p));
    EXPECT_EQ (box.getText(), "A*");
}

TEST_F (PresetBoxTest, APresetDeletedOutsideBringsUpTheOpenDialog)
{
    auto p = makeProcessor();
    writeThreePresets (*p);
    setPresetProperties (*p, "A", false);
    PresetBox box (p->getPresetManager());
    // Deleted after the list was built, so the box still offers B at index 1 and the step from A
    // runs into a missing file.
    presetRoot().getChildFile ("B.rcp").deleteFile();

    box.nextPreset();
    ASSERT_TRUE (pumpUntil ([&] { return ! dialogs.openRequests.empty(); }));
    EXPECT_EQ (dialogs.openRequests.size(), 1u);
    // No answer was queued, so the dialog is cancelled and the failed step must leave the old name
    // in the state.
    EXPECT_EQ (currentName (*p), "A") << "the cancelled dialog changed the state";
}

//==============================================================================
TEST_F (PresetBoxTest, LinkedFoldersAreListedOnceAndLoopsEnd)
{
    auto p = makeProcessor();
    const auto sub = presetRoot().getChildFile ("Sub");
    writeText (sub.getChildFile ("Inner.rcp"), "x");
    // Up leads back to the root and Self to its own folder, so following links blindly would never
    // end. Alias makes no loop but would list the same folder twice.
    makeLink (sub.getChildFile ("Up"), presetRoot());
    makeLink (sub.getChildFile ("Self"), sub);
    makeLink (presetRoot().getChildFile ("Alias"), sub);

    PresetBox box (p->getPresetManager());

    auto texts = itemTexts (box);
    // Sorted so that the check is about which presets appear and how often, not about their place
    // in the menu.
    texts.sort (false);
    EXPECT_EQ (texts, juce::StringArray ({ "Default", "Inner" }));
    EXPECT_EQ (entriesOf (*box.getRootMenu()).size(), 2) << "one sub-menu for the folder and its alias, and Default";
}

TEST_F (PresetBoxTest, TheListingStopsAtTheDepthBound)
{
    auto p = makeProcessor();
    auto folder = presetRoot();
    // Builds one chain of nested folders with a preset at each depth and goes two levels past the
    // bound, so there is something to leave out.
    for (int depth = 1; depth <= PresetBox::maxFolderDepth + 2; ++depth)
    {
        folder = folder.getChildFile ("L" + juce::String (depth));
        writeText (folder.getChildFile ("P" + juce::String (depth) + ".rcp"), "x");
    }

    PresetBox box (p->getPresetManager());

    const auto texts = itemTexts (box);
    // The root holds Default at depth 0, and each depth from 1 up to the bound adds one preset.
    // With a bound of 3 that would be Default, P1, P2 and P3, four items, and P4 would be missing.
    EXPECT_EQ (texts.size(), PresetBox::maxFolderDepth + 1);
    EXPECT_TRUE (texts.contains ("P" + juce::String (PresetBox::maxFolderDepth)));
    EXPECT_FALSE (texts.contains ("P" + juce::String (PresetBox::maxFolderDepth + 1)));
}

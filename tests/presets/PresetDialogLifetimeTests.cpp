// The preset dialogs are modal and the host keeps running while one is open:
// it may close the editor, or remove the plug-in, before the dialog returns.
// These tests let the scripted dialog do that, as a host would; under
// AddressSanitizer any use of what went away fails them.

#include "PresetTestSupport.h"
#include "editor/EditorInspector.h"
#include "editor/EditorSettings.h"

using namespace brakmora;
using namespace brakmora::test;

namespace
{
class PresetDialogLifetime : public PresetTest
{
protected:
    void SetUp() override
    {
        PresetTest::SetUp();
        // As root, the editor's all-users settings would otherwise land in /var.
        EditorSettings::useFolderForTests (documentsFolder().getSiblingFile ("editor-settings"));
    }

    void TearDown() override
    {
        removePlugin();
        PresetTest::TearDown();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<CorvaneAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    /** As a plug-in client closes the window: the processor learns first. */
    void closeEditor()
    {
        if (editor != nullptr)
        {
            processor->editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    /** As a host removes the plug-in: the window goes first, then the processor. */
    void removePlugin()
    {
        if (processor != nullptr)
        {
            closeEditor();
            processor.reset();
        }
    }

    std::unique_ptr<CorvaneAudioProcessor> processor;
    std::unique_ptr<CorvaneAudioProcessorEditor> editor;
};

enum class Gone
{
    editor,
    plugin
};

const char* describe (Gone gone) { return gone == Gone::editor ? "editor closed" : "plug-in removed"; }
} // namespace

TEST_F (PresetDialogLifetime, SaveDialog)
{
    for (const auto gone : { Gone::editor, Gone::plugin })
    {
        SCOPED_TRACE (describe (gone));
        removePlugin();
        processor = makeProcessor();

        const auto target = presetRoot().getChildFile ("Chosen.rcp");
        target.deleteFile();
        setParameter (*processor, "driveKnob", 0.9f);
        stateOf (*processor); // the new value reaches the tree before a box listens
        openEditor();

        dialogs.answers.push_back (target);
        dialogs.whileOpen = [&, gone] { gone == Gone::editor ? closeEditor() : removePlugin(); };
        EditorInspector (*editor).button ("saveButton").triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! dialogs.saveRequests.empty(); }));
        pumpMessages (50);

        if (gone == Gone::editor)
        {
            // The user chose the file and the state is still there: it is saved.
            ASSERT_NE (processor, nullptr);
            ASSERT_TRUE (target.existsAsFile());
            EXPECT_EQ (bytesOf (target), stateOf (*processor));
            EXPECT_EQ (treeOf (bytesOf (target))["Current_Selected_Preset"].toString(), "Chosen");
            EXPECT_EQ (currentName (*processor), "Chosen");
            EXPECT_FLOAT_EQ (parameterValue (*processor, "driveKnob"), 0.9f);
        }
        else
        {
            EXPECT_FALSE (target.exists()) << "written after the plug-in was removed";
        }

        EXPECT_TRUE (dialogs.failures.empty());
        dialogs.saveRequests.clear();
    }
}

TEST_F (PresetDialogLifetime, OpenDialog)
{
    for (const auto gone : { Gone::editor, Gone::plugin })
    {
        SCOPED_TRACE (describe (gone));
        removePlugin();
        processor = makeProcessor();

        // The box lists a preset whose file then goes away outside the
        // plug-in, so choosing it brings up the open dialog.
        const auto vanishing = presetRoot().getChildFile ("Vanishing.rcp");
        const auto chosen = presetRoot().getChildFile ("Chosen.rcp");
        writePreset (*processor, vanishing, "Vanishing", 0.2f);
        writePreset (*processor, chosen, "Chosen", 0.2f);
        setParameter (*processor, "driveKnob", 0.9f);
        stateOf (*processor); // the new value reaches the tree before a box listens
        openEditor();
        auto& box = EditorInspector (*editor).presetBox();
        ASSERT_EQ (box.getText(), "Default");
        ASSERT_EQ (box.getItemText (2), "Vanishing") << "Next goes there";
        ASSERT_TRUE (vanishing.deleteFile());

        dialogs.answers.push_back (chosen);
        dialogs.whileOpen = [&, gone] { gone == Gone::editor ? closeEditor() : removePlugin(); };
        EditorInspector (*editor).button ("nextPresetButton").triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! dialogs.openRequests.empty(); }));
        pumpMessages (50);

        if (gone == Gone::editor)
        {
            // The load was for the box, which is gone: nothing is read.
            ASSERT_NE (processor, nullptr);
            EXPECT_FLOAT_EQ (parameterValue (*processor, "driveKnob"), 0.9f);
            EXPECT_EQ (currentName (*processor), "Default");
        }

        dialogs.openRequests.clear();
    }
}

TEST_F (PresetDialogLifetime, TheManagersOwnDialogsWhenThePluginGoes)
{
    processor = makeProcessor();
    const auto target = presetRoot().getChildFile ("Chosen.rcp");
    dialogs.answers.push_back (target);
    dialogs.whileOpen = [&] { removePlugin(); };
    EXPECT_EQ (processor->getPresetManager().savePreset (nullptr, {}), ProcessorPresetManager::SaveResult::abandoned);
    EXPECT_FALSE (target.exists());

    processor = makeProcessor();
    writePreset (*processor, target, "Chosen", 0.2f);
    dialogs.answers.push_back (target);
    dialogs.whileOpen = [&] { removePlugin(); };
    processor->getPresetManager().loadPreset ({}, nullptr);
    EXPECT_EQ (processor, nullptr);
    EXPECT_EQ (dialogs.openRequests.size(), 1u);
}

#pragma once

// An editor opened on a processor the way a plug-in client does it, with its
// settings in a folder of the temporary HOME.

#include "EditorInspector.h"
#include "EditorTestSupport.h"
#include "processor/ProcessorTestSupport.h"

#include <memory>

namespace brakmora::test
{

class EditorTest : public SettingsFolderTest
{
protected:
    void TearDown() override
    {
        closeEditor();
        SettingsFolderTest::TearDown();
    }

    /** Asks the processor for its editor, as the client does when the host
        opens the window.
    */
    CorvaneAudioProcessorEditor& openEditor()
    {
        closeEditor();
        auto* created = dynamic_cast<CorvaneAudioProcessorEditor*> (processor->createEditorIfNeeded());
        EXPECT_NE (created, nullptr);
        editor.reset (created);
        return *editor;
    }

    /** Shows the open editor as a top-level window at the origin. */
    void showEditor()
    {
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<DesktopWindow> (*editor);
        mouse = std::make_unique<MouseDriver> (*editor);
    }

    /** Closes the window the way the client does: the processor learns first. */
    void closeEditor()
    {
        mouse.reset();
        window.reset();

        if (editor != nullptr)
        {
            processor->editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    /** Writes a stored size ratio as text before the editor opens. */
    void storeSizeRatio (const juce::String& text)
    {
        juce::PropertiesFile file (settingsFile(), EditorSettings::makeOptions());
        file.setValue ("sizeRatio", text);
        ASSERT_TRUE (file.save());
    }

    /** The ratio the settings file holds once the editor has closed. */
    juce::String storedSizeRatio()
    {
        juce::PropertiesFile file (settingsFile(), EditorSettings::makeOptions());
        return file.getValue ("sizeRatio");
    }

    EditorInspector inspect() { return EditorInspector (*editor); }

    /** A point of the design space in the open editor's own coordinates. */
    juce::Point<float> onEditor (juce::Point<float> design) const
    {
        const float ratio = static_cast<float> (editor->getWidth()) / 2560.0f;
        return design * ratio;
    }

    juce::Point<float> centreOf (juce::Component& child) const
    {
        return editor->getLocalArea (&child, child.getLocalBounds()).toFloat().getCentre();
    }

    std::unique_ptr<CorvaneAudioProcessor> processor = makeProcessor();
    std::unique_ptr<CorvaneAudioProcessorEditor> editor;
    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<MouseDriver> mouse;
};

} // namespace brakmora::test

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the preset chooser: a transparent box with its text in the
    embedded typeface, and a popup menu with its own background, highlight and
    row drawing, opened wider than the box and a little to its right.
*/
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetLookAndFeel();
    ~PresetLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** The embedded typeface at height 40. */
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    /** At least 800 wide, placed against a 500-wide area that starts 50 right
        of the box's left screen edge (screen pixels, whatever the editor's scale).
    */
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    /** A new font on the embedded typeface, at JUCE's default height. */
    static juce::Font makeEmbeddedFont();

private:
    float menuCornerSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLookAndFeel)
};

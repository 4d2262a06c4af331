# Sources of the editor, compiled into the plug-in.
set(BRAKMORA_EDITOR_SOURCES
    ${PROJECT_SOURCE_DIR}/editor/CorvaneAudioProcessorEditor.cpp
    ${PROJECT_SOURCE_DIR}/editor/EditorSettings.cpp
    ${PROJECT_SOURCE_DIR}/editor/FilmStripKnobLook.cpp
    ${PROJECT_SOURCE_DIR}/editor/CustomLookAndFeel2A.cpp
    ${PROJECT_SOURCE_DIR}/editor/CustomLookAndFeel2B.cpp
    ${PROJECT_SOURCE_DIR}/editor/CustomLookAndFeel2D.cpp
    ${PROJECT_SOURCE_DIR}/editor/CustomLookAndFeel2E.cpp
    ${PROJECT_SOURCE_DIR}/editor/CustomLookAndFeel2F.cpp
    ${PROJECT_SOURCE_DIR}/editor/CustomLookAndFeel2G.cpp
    ${PROJECT_SOURCE_DIR}/editor/CustomLookAndFeelBOOST.cpp
    ${PROJECT_SOURCE_DIR}/editor/PresetLookAndFeel.cpp
    ${PROJECT_SOURCE_DIR}/editor/VirurIrovivuSimpleButton.cpp
    ${PROJECT_SOURCE_DIR}/editor/Retrotogglebutton.cpp
    ${PROJECT_SOURCE_DIR}/editor/FilmStripComponent.cpp
    ${PROJECT_SOURCE_DIR}/editor/FadeinPopupSlider.cpp)

# Sources of the preset manager and the preset box, compiled into the plug-in.
set(BRAKMORA_PRESET_SOURCES
    ${PROJECT_SOURCE_DIR}/presets/PresetFileDialogs.cpp
    ${PROJECT_SOURCE_DIR}/presets/PresetFileWriter.cpp
    ${PROJECT_SOURCE_DIR}/presets/ProcessorPresetManager.cpp
    ${PROJECT_SOURCE_DIR}/presets/PresetBox.cpp)

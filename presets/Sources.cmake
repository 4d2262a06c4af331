# Sources of the preset manager and the preset box, compiled into the plug-in.
set(BRAKMORA_PRESET_SOURCES)

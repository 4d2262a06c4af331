# Sources of the editor, compiled into the plug-in.
set(BRAKMORA_EDITOR_SOURCES)

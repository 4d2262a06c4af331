# Sources of the processor, compiled into the plug-in.
set(BRAKMORA_PROCESSOR_SOURCES
    ${PROJECT_SOURCE_DIR}/processor/CorvaneAudioProcessor.cpp
    ${PROJECT_SOURCE_DIR}/processor/EnvelopeFollower.cpp
    ${PROJECT_SOURCE_DIR}/processor/FiniteParameter.cpp
    ${PROJECT_SOURCE_DIR}/processor/ModelSetRules.cpp
    ${PROJECT_SOURCE_DIR}/processor/ParameterTable.cpp
    ${PROJECT_SOURCE_DIR}/processor/StateBlobCheck.cpp
    ${PROJECT_SOURCE_DIR}/processor/StateRestore.cpp)

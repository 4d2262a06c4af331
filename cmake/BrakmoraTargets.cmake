# Build settings shared by every target of the project.

# The engine's arithmetic is specified operation by operation: no fused
# multiply-add anywhere, on any architecture.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-ffp-contract=off)
endif()

# Warnings for our own code only (JUCE's sources are compiled inside our
# targets, so they are not given -Werror).
function(brakmora_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra)
    elseif(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    endif()
endfunction()

set(BRAKMORA_ENGINE_SOURCES
    ${PROJECT_SOURCE_DIR}/engine/LstmLayer.cpp
    ${PROJECT_SOURCE_DIR}/engine/StepSse.cpp
    ${PROJECT_SOURCE_DIR}/engine/StepAvx.cpp
    ${PROJECT_SOURCE_DIR}/engine/ModelLoader.cpp
    ${PROJECT_SOURCE_DIR}/engine/LstmModel.cpp
    ${PROJECT_SOURCE_DIR}/engine/ModelBank.cpp)

# JUCE settings for targets that run without a display or a network.
set(BRAKMORA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)

# A program that contains the engine itself (with juce_core and the embedded
# models), for the engine tests, their sanitizer build and the benchmarks.
function(brakmora_add_engine_program target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;OPTIONS" ${ARGN})
    add_executable(${target} ${BRAKMORA_ENGINE_SOURCES} ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE ${BRAKMORA_JUCE_DEFINITIONS} JUCE_STANDALONE_APPLICATION=1)
    target_compile_options(${target} PRIVATE ${ARG_OPTIONS})
    target_link_options(${target} PRIVATE ${ARG_OPTIONS})
    target_link_libraries(${target} PRIVATE
        BrakmoraModelData
        juce::juce_core
        juce::juce_recommended_config_flags
        nlohmann_json::nlohmann_json
        ${ARG_LIBRARIES})
    brakmora_warnings(${target})
endfunction()

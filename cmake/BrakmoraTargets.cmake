# Build settings shared by every target of the project.

# The engine's arithmetic is specified operation by operation: no fused
# multiply-add anywhere, on any architecture.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-ffp-contract=off)
endif()

# JUCE's headers are treated as system headers, so their warnings do not
# drown ours.
foreach(module IN ITEMS juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
                        juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils
                        juce_audio_plugin_client juce_dsp)
    if(TARGET ${module})
        get_target_property(dirs ${module} INTERFACE_INCLUDE_DIRECTORIES)
        set_target_properties(${module} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${dirs}")
    endif()
endforeach()

# Warnings for our own sources only: JUCE's module sources compile inside our
# targets too, and are not ours to change.
function(brakmora_warnings target)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE own)
        if(own)
            if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
                set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra)
            elseif(MSVC)
                set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS /W4)
            endif()
        endif()
    endforeach()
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

# A program that hosts the built VST3 bundle through JUCE's VST3 hosting, as a
# DAW does. It contains none of the plug-in's own code.
function(brakmora_add_host_program target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tools/hosting/PluginHost.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE ${BRAKMORA_JUCE_DEFINITIONS}
        JUCE_PLUGINHOST_VST3=1 JUCE_STANDALONE_APPLICATION=1)
    target_link_libraries(${target} PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_recommended_config_flags
        ${ARG_LIBRARIES})
    # Debian's JUCE decodes images with the system's libpng and libjpeg.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    brakmora_warnings(${target})
endfunction()

# One sanitizer for the whole tree: every object file (JUCE's module sources
# included, the engine's step excluded, see below), the plug-in bundle and the
# test programs. Such a tree lives in a
# build folder of its own (tools/run-tests.sh uses build-asan/ and build-tsan/)
# and builds only what its tests need: the processor, preset, editor and host
# tests and the bundle the host tests load.
#
#   address  AddressSanitizer with UndefinedBehaviorSanitizer
#   thread   ThreadSanitizer

set(BRAKMORA_SANITIZER "" CACHE STRING
    "Build the whole tree with a sanitizer (address: ASan and UBSan, thread: TSan) and only its processor, preset, editor and host tests")
set_property(CACHE BRAKMORA_SANITIZER PROPERTY STRINGS "" address thread)

set(BRAKMORA_INSTALL_BUNDLE TRUE)

if(BRAKMORA_SANITIZER STREQUAL "")
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Clang links no sanitizer runtime into shared objects, so the bundle
    # (linked with --no-undefined) would need more than these flags.
    message(FATAL_ERROR "BRAKMORA_SANITIZER is set up for GCC, not ${CMAKE_CXX_COMPILER_ID}")
endif()

if(BRAKMORA_SANITIZER STREQUAL "address")
    # GCC's -fsanitize=undefined leaves out float-to-int conversions that do
    # not fit (a NaN parameter value turned into an index, say).
    set(BRAKMORA_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
elseif(BRAKMORA_SANITIZER STREQUAL "thread")
    set(BRAKMORA_SANITIZER_FLAGS -fsanitize=thread)
else()
    message(FATAL_ERROR "BRAKMORA_SANITIZER is \"${BRAKMORA_SANITIZER}\"; use address or thread")
endif()

# -O1 with line tables: every frame of a report is named, and JUCE's big
# module sources build in half the time of -O2 -g (a RelWithDebInfo tree;
# in a Release tree JUCE's own -O3 comes later and wins).
add_compile_options(${BRAKMORA_SANITIZER_FLAGS} -fno-omit-frame-pointer -O1 -g1)
add_link_options(${BRAKMORA_SANITIZER_FLAGS})

# A sanitized bundle must not replace the one the plain build installs.
set(BRAKMORA_INSTALL_BUNDLE FALSE)

# The engine's step is plain arithmetic on its own arrays, checked under ASan
# and UBSan by engine_tests_sanitized; instrumented here it would make up most
# of every processor-level test's time while adding nothing those tests look for.
set(BRAKMORA_UNSANITIZED_ENGINE_OPTIONS -fno-sanitize=all)

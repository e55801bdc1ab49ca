# The shared code: one library (processor, editor and JUCE modules, compiled
# once) that JUCE's own format wrappers (VST3, Standalone) and our own
# layers (AAX, CLAP, LV2), the tools, the tests and the benchmarks all link.

if(WIN32)
    set(QUORVEL_FORMATS VST3 CACHE STRING "JUCE's plug-in formats to build")
else()
    set(QUORVEL_FORMATS VST3 Standalone CACHE STRING "JUCE's plug-in formats to build")
endif()
# LV2 is our own layer now (packaging/Lv2.cmake); a tree configured before
# still names JUCE's.
list(REMOVE_ITEM QUORVEL_FORMATS LV2)

juce_add_plugin(Quorvel
    PRODUCT_NAME "${QUORVEL_PRODUCT_NAME}"
    PLUGIN_NAME "${QUORVEL_PRODUCT_NAME}"
    DESCRIPTION "${QUORVEL_DESCRIPTION}"
    COMPANY_NAME "${QUORVEL_COMPANY_NAME}"
    COMPANY_WEBSITE "${QUORVEL_COMPANY_WEBSITE}"
    COMPANY_EMAIL "${QUORVEL_COMPANY_EMAIL}"
    VERSION "${QUORVEL_VERSION}"
    BUNDLE_ID "${QUORVEL_BUNDLE_ID}"
    PLUGIN_MANUFACTURER_CODE "${QUORVEL_MANUFACTURER_CODE}"
    PLUGIN_CODE "${QUORVEL_PLUGIN_CODE}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES ${QUORVEL_VST3_CATEGORIES}
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${QUORVEL_FORMATS})

target_compile_definitions(Quorvel
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

# JUCE's own checks (jassert, the dangling look-and-feel check, the leak
# detector) compiled in and reported through the logger, for the test build
# that turns them into failures.
option(QUORVEL_JUCE_CHECKS "Compile JUCE's assertions and leak checks into every target" OFF)
if(QUORVEL_JUCE_CHECKS)
    target_compile_definitions(Quorvel PUBLIC JUCE_LOG_ASSERTIONS=1 JUCE_CHECK_MEMORY_LEAKS=1)
endif()

target_link_libraries(Quorvel
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)

if(WIN32)
    # The Windows DLLs carry everything they need: no codecs beyond WAV and
    # AIFF, libjpeg and libpng built statically (tools/windows/build-deps.sh),
    # and the compiler's runtime linked in, so that they import only Windows'
    # own DLLs.
    target_compile_definitions(Quorvel PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
    # Looked up afresh at every configure: the prefix of the static libraries
    # may move (tools/windows/build.sh keeps them in the user's cache).
    find_library(QUORVEL_JPEG jpeg REQUIRED NO_CACHE)
    find_library(QUORVEL_PNG png16 REQUIRED NO_CACHE)
    find_library(QUORVEL_ZLIB z REQUIRED NO_CACHE)
    find_path(QUORVEL_IMAGE_INCLUDES jpeglib.h REQUIRED NO_CACHE)
    target_include_directories(Quorvel PUBLIC "${QUORVEL_IMAGE_INCLUDES}")
    target_link_libraries(Quorvel PUBLIC "${QUORVEL_PNG}" "${QUORVEL_JPEG}" "${QUORVEL_ZLIB}")
    target_link_options(Quorvel PUBLIC -static -static-libgcc -static-libstdc++)
else()
    target_link_libraries(Quorvel PUBLIC PkgConfig::QUORVEL_CODECS)
endif()

# Binary data and the shared code end up inside shared objects.
set_target_properties(Quorvel PROPERTIES POSITION_INDEPENDENT_CODE ON)

# JUCE links each wrapper with --no-undefined, so a missing symbol fails our
# link rather than a host's dlopen. Under a sanitizer the runtime's symbols
# come from the executable that loads the plug-in, so the check must go.
if(QUORVEL_SANITIZER)
    foreach(format IN LISTS QUORVEL_FORMATS)
        get_target_property(options Quorvel_${format} LINK_OPTIONS)
        list(REMOVE_ITEM options "-Wl,--no-undefined")
        set_target_properties(Quorvel_${format} PROPERTIES LINK_OPTIONS "${options}")
    endforeach()
endif()

quorvel_identity_definitions(Quorvel PUBLIC)

# Tools, tests and benchmarks link the very code the plug-in ships, compiled
# with the same definitions and include paths.
function(quorvel_link_shared_code target)
    target_link_libraries(${target} PRIVATE Quorvel)
    # Without JUCE's copy of the LV2 headers: our LV2 layer takes the
    # system's (lv2-dev).
    target_include_directories(${target} PRIVATE
        "$<FILTER:$<TARGET_PROPERTY:Quorvel,INCLUDE_DIRECTORIES>,EXCLUDE,/LV2_SDK>")
    target_compile_definitions(${target} PRIVATE
        "$<TARGET_PROPERTY:Quorvel,COMPILE_DEFINITIONS>")
endfunction()

# A tool that writes files for the deliverables on the machine that builds
# (quorvel-lv2-turtle, quorvel-vst3-presets): built here, or in a cross build
# taken from the machine's own build, named by QUORVEL_NATIVE_<NAME> (for
# quorvel-lv2-turtle QUORVEL_NATIVE_LV2_TURTLE; the cross-build scripts pass
# them). Sets `variable` to the program to run.
function(quorvel_build_machine_tool target variable)
    string(REPLACE "quorvel-" "" name "${target}")
    string(REPLACE "-" "_" name "${name}")
    string(TOUPPER "QUORVEL_NATIVE_${name}" setting)
    if(CMAKE_CROSSCOMPILING)
        set(${setting} "" CACHE FILEPATH "The build machine's ${target}")
        if(NOT EXISTS "${${setting}}")
            message(FATAL_ERROR "A cross build needs ${setting}, the build machine's ${target}")
        endif()
        set(${variable} "${${setting}}" PARENT_SCOPE)
        return()
    endif()
    add_executable(${target} ${ARGN})
    quorvel_own_sources(${ARGN})
    quorvel_link_shared_code(${target})
    quorvel_identity_definitions(${target} PRIVATE)
    set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
endfunction()

# The core under our own format layers (AAX, CLAP, LV2): compiled into each layer
# and into the tests and tools that drive one.
set(QUORVEL_HOSTED_SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/common/HostBypassState.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/common/HostedInstance.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/common/JuceEventPump.cpp")
set(QUORVEL_HOSTED_INCLUDES "${CMAKE_CURRENT_LIST_DIR}/common")

# One of our own format layers as the file a host loads: the layer's sources
# over the shared code, named for the product with the format's suffix, only
# the format's entry points visible, and every symbol resolved at link time.
function(quorvel_add_layer target format suffix)
    add_library(${target} MODULE ${ARGN})
    quorvel_own_sources(${ARGN})
    quorvel_link_shared_code(${target})
    if(NOT QUORVEL_SANITIZER)
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME "${QUORVEL_PRODUCT_NAME}"
        SUFFIX "${suffix}"
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Quorvel_artefacts/$<CONFIG>/${format}")
endfunction()

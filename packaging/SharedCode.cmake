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

# No audio codecs in any deliverable: a plug-in never reads a file, and the
# render tool reads and writes its files through libsndfile.
target_compile_definitions(Quorvel PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)

if(WIN32)
    # The Windows DLLs carry everything they need: libjpeg and libpng built
    # statically (tools/image-libs.sh), and the compiler's runtime
    # linked in, so that they import only Windows' own DLLs.
    # Looked up afresh at every configure: the prefix of the static libraries
    # may move (tools/windows/build.sh keeps them in the user's cache).
    find_library(QUORVEL_JPEG jpeg REQUIRED NO_CACHE)
    find_library(QUORVEL_PNG png16 REQUIRED NO_CACHE)
    find_library(QUORVEL_ZLIB z REQUIRED NO_CACHE)
    find_path(QUORVEL_IMAGE_INCLUDES jpeglib.h REQUIRED NO_CACHE)
    target_include_directories(Quorvel PUBLIC "${QUORVEL_IMAGE_INCLUDES}")
    target_link_libraries(Quorvel PUBLIC "${QUORVEL_PNG}" "${QUORVEL_JPEG}" "${QUORVEL_ZLIB}")
    target_link_options(Quorvel PUBLIC -static -static-libgcc -static-libstdc++)
elseif(NOT QUORVEL_SANITIZER AND NOT QUORVEL_FUZZ)
    # The pictures' and the fonts' libraries linked in, in place of the shared
    # ones JUCE's pkg-config targets name (their sonames differ between
    # distributions: libjpeg.so.62 or .so.8): FreeType, brotli and zlib from
    # Debian's static archives, libjpeg and libpng built for us
    # (tools/image-libs.sh, once per architecture, kept in the user's cache).
    # JUCE loads X11 and JACK itself at run time. Sanitized trees ship nothing
    # and keep the system's shared libraries: only a shared object whose
    # names stay inside (quorvel_self_contained) can take in Debian's static
    # FreeType and zlib.
    if(DEFINED ENV{XDG_CACHE_HOME})
        set(cache "$ENV{XDG_CACHE_HOME}")
    else()
        set(cache "$ENV{HOME}/.cache")
    endif()
    set(QUORVEL_IMAGE_LIBS "${cache}/quorvel/linux-${CMAKE_SYSTEM_PROCESSOR}-images-1" CACHE PATH
        "Prefix of the static, position-independent libjpeg and libpng (made at configure)")
    set(toolchain)
    if(CMAKE_TOOLCHAIN_FILE)
        set(toolchain "${CMAKE_TOOLCHAIN_FILE}")
    endif()
    execute_process(
        COMMAND "${CMAKE_SOURCE_DIR}/tools/image-libs.sh" "${QUORVEL_IMAGE_LIBS}" ${toolchain}
        RESULT_VARIABLE built)
    if(NOT built EQUAL 0)
        message(FATAL_ERROR "tools/image-libs.sh could not build libjpeg and libpng")
    endif()
    set(static_images)
    foreach(archive png16 jpeg)
        find_library(QUORVEL_STATIC_${archive} lib${archive}.a PATHS "${QUORVEL_IMAGE_LIBS}/lib"
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED NO_CACHE)
        list(APPEND static_images "${QUORVEL_STATIC_${archive}}")
    endforeach()
    foreach(archive freetype brotlidec brotlicommon z)
        find_library(QUORVEL_STATIC_${archive} lib${archive}.a REQUIRED NO_CACHE)
        list(APPEND static_images "${QUORVEL_STATIC_${archive}}")
    endforeach()
    target_include_directories(Quorvel BEFORE PUBLIC "${QUORVEL_IMAGE_LIBS}/include")
    set_target_properties(pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES
        INTERFACE_LINK_LIBRARIES "${static_images};m")
    set_target_properties(pkgconfig_juce_graphics_LINUX_DEPS PROPERTIES
        INTERFACE_LINK_LIBRARIES "${static_images};m")
endif()

if(NOT WIN32)
    # JACK beside ALSA in the Standalone's devices, its library opened when
    # the device list is made, so that the application starts without it.
    target_compile_definitions(Quorvel PUBLIC JUCE_JACK=1)
endif()

# A Linux deliverable that loads on any system with glibc 2.35 or later
# (tests/packaging/binary-check.py holds every shipped binary to it): the C++
# runtime linked in (what nothing reaches left out) and, for a plug-in, only
# ENTRY_POINTS exported, so that it can be unloaded and never binds to
# another plug-in's names. Sanitized
# trees ship nothing and keep the sanitizers' own runtime.
set(QUORVEL_GLIBC_FLOOR_SOURCE "${CMAKE_CURRENT_LIST_DIR}/common/GlibcFloor.c")
function(quorvel_self_contained target)
    if(WIN32 OR QUORVEL_SANITIZER OR QUORVEL_FUZZ)
        return()
    endif()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
    target_sources(${target} PRIVATE "${QUORVEL_GLIBC_FLOOR_SOURCE}")
    if(ARGN)
        list(JOIN ARGN ";\n    " names)
        set(script "${CMAKE_BINARY_DIR}/exports/${target}.map")
        file(CONFIGURE OUTPUT "${script}" CONTENT "{\n  global:\n    ${names};\n  local: *;\n};\n")
        target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
        set_property(TARGET ${target} PROPERTY QUORVEL_ENTRY_POINTS ${ARGN})
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
    endif()
endfunction()

if(TARGET Quorvel_VST3)
    quorvel_self_contained(Quorvel_VST3 GetPluginFactory ModuleEntry ModuleExit)
endif()
# JUCE's window and settings in our own Standalone app, whose look fits the
# window (also in the GUI tests).
set(QUORVEL_STANDALONE_LOOK "${CMAKE_CURRENT_LIST_DIR}/standalone/StandaloneLook.cpp")
if(TARGET Quorvel_Standalone)
    quorvel_self_contained(Quorvel_Standalone)
    set(standalone_sources "${CMAKE_CURRENT_LIST_DIR}/standalone/StandaloneApp.cpp"
        "${QUORVEL_STANDALONE_LOOK}")
    target_sources(Quorvel_Standalone PRIVATE ${standalone_sources})
    quorvel_own_sources(${standalone_sources})
    target_compile_definitions(Quorvel_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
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
# the format's ENTRY_POINTS visible, and every symbol resolved at link time.
function(quorvel_add_layer target format suffix)
    cmake_parse_arguments(PARSE_ARGV 3 layer "" "" "ENTRY_POINTS")
    add_library(${target} MODULE ${layer_UNPARSED_ARGUMENTS})
    quorvel_own_sources(${layer_UNPARSED_ARGUMENTS})
    quorvel_link_shared_code(${target})
    quorvel_self_contained(${target} ${layer_ENTRY_POINTS})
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

# The host-format test programs, built alike wherever the plug-in is built
# (Linux, Windows under Wine, arm64 under qemu; LV2 on Linux): each loads one
# built plug-in binary as a host does and compares it with the render tool's reference in
# the folder given. Further arguments are extra sources; callers link their
# platform's libraries. The binaries are loaded at run time only: no target
# dependency holds back the tests' compilation (the default target builds
# everything).

function(quorvel_add_vst3_tests target reference)
    set(tests "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Vst3BundleTests.cpp")
    add_executable(${target} ${tests} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Vst3Sdk.cpp" ${ARGN})
    quorvel_own_sources(${tests})
    target_include_directories(${target} SYSTEM PRIVATE
        "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
    quorvel_identity_definitions(${target} PRIVATE)
    target_compile_definitions(${target} PRIVATE
        RELEASE=1
        QUORVEL_VST3_BINARY="$<TARGET_FILE:Quorvel_VST3>"
        QUORVEL_VST3_PRESETS="${QUORVEL_VST3_PRESETS}"
        QUORVEL_REFERENCE_DIR="${reference}")
endfunction()

function(quorvel_add_clap_tests target reference)
    set(tests "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ClapPluginTests.cpp")
    add_executable(${target} ${tests} ${ARGN})
    quorvel_own_sources(${tests})
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/packaging/clap")
    quorvel_identity_definitions(${target} PRIVATE)
    target_compile_definitions(${target} PRIVATE
        QUORVEL_CLAP_BINARY="$<TARGET_FILE:Quorvel_CLAP>"
        QUORVEL_REFERENCE_DIR="${reference}")
endfunction()

function(quorvel_add_lv2_tests target reference)
    set(tests "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Lv2PluginTests.cpp")
    add_executable(${target} ${tests} ${ARGN})
    quorvel_own_sources(${tests})
    quorvel_identity_definitions(${target} PRIVATE)
    target_compile_definitions(${target} PRIVATE
        QUORVEL_LV2_BUNDLE="${QUORVEL_LV2_BUNDLE}"
        QUORVEL_FIXTURES_DIR="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fixtures"
        QUORVEL_REFERENCE_DIR="${reference}")
    target_link_libraries(${target} PRIVATE PkgConfig::QUORVEL_LILV ${CMAKE_DL_LIBS} X11)
endfunction()

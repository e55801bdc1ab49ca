# The factory bank as VST3 preset files, in the folder hosts look in for the
# plug-in's presets (<vendor>/<product> under a VST3 preset root), which
# quorvel-vst3-presets writes from the bank. A cross build takes that program
# from the build machine's tree: the files are the same everywhere.

set(QUORVEL_VST3_PRESET_ROOT "${CMAKE_BINARY_DIR}/Quorvel_artefacts/${CMAKE_BUILD_TYPE}/VST3 Presets")
set(QUORVEL_VST3_PRESETS "${QUORVEL_VST3_PRESET_ROOT}/${QUORVEL_COMPANY_NAME}/${QUORVEL_PRODUCT_NAME}")
quorvel_build_machine_tool(quorvel-vst3-presets vst3_presets
    "${CMAKE_CURRENT_LIST_DIR}/vst3/Vst3Presets.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/common/HostBypassState.cpp")
if(TARGET quorvel-vst3-presets)
    target_include_directories(quorvel-vst3-presets PRIVATE "${CMAKE_CURRENT_LIST_DIR}/common")
endif()
# Written whenever the files are.
set(QUORVEL_VST3_PRESETS_STAMP "${CMAKE_BINARY_DIR}/packaging/vst3-presets.stamp")
add_custom_command(OUTPUT "${QUORVEL_VST3_PRESETS_STAMP}"
    COMMAND "${vst3_presets}" "${QUORVEL_VST3_PRESETS}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${QUORVEL_VST3_PRESETS_STAMP}"
    DEPENDS "${vst3_presets}"
    VERBATIM)
add_custom_target(Quorvel_VST3_presets ALL DEPENDS "${QUORVEL_VST3_PRESETS_STAMP}")

# The LV2 plug-in: the shared code behind our own LV2 layer, in the bundle
# "BRASK Quorvel.lv2" beside its description (manifest.ttl, dsp.ttl, ui.ttl,
# presets.ttl), which quorvel-lv2-turtle writes from the identity, the
# parameter records and the factory bank, and its MOD pedal (modgui.ttl and
# the modgui folder), which quorvel-lv2-modgui draws from the editor.
# A cross build takes that program from the build machine's tree, so every
# architecture's bundle has the same description.
set(QUORVEL_LV2_SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/lv2/Lv2Entry.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/lv2/Lv2Instance.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/lv2/Lv2Ui.cpp"
    ${QUORVEL_HOSTED_SOURCES})
set(QUORVEL_LV2_INCLUDES "${CMAKE_CURRENT_LIST_DIR}/lv2" ${QUORVEL_HOSTED_INCLUDES})
set(QUORVEL_LV2_BUNDLE
    "${CMAKE_BINARY_DIR}/Quorvel_artefacts/$<CONFIG>/LV2/${QUORVEL_PRODUCT_NAME}.lv2")

quorvel_add_layer(Quorvel_LV2 LV2 ".so" ${QUORVEL_LV2_SOURCES}
    ENTRY_POINTS lv2_descriptor lv2ui_descriptor)
quorvel_identity_definitions(Quorvel_LV2 PRIVATE)
target_include_directories(Quorvel_LV2 PUBLIC ${QUORVEL_LV2_INCLUDES})
# The binary's name as JUCE's wrapper gave it, so installed copies are replaced.
set(lv2_binary "lib${QUORVEL_PRODUCT_NAME}.so")
set_target_properties(Quorvel_LV2 PROPERTIES
    PREFIX "lib" LIBRARY_OUTPUT_DIRECTORY "${QUORVEL_LV2_BUNDLE}")

quorvel_build_machine_tool(quorvel-lv2-turtle turtle "${CMAKE_CURRENT_LIST_DIR}/lv2/Lv2Turtle.cpp")
if(TARGET quorvel-lv2-turtle)
    target_include_directories(quorvel-lv2-turtle PRIVATE "${CMAKE_CURRENT_LIST_DIR}/lv2")
endif()

set(QUORVEL_LV2_DESCRIPTION "${QUORVEL_LV2_BUNDLE}/manifest.ttl" "${QUORVEL_LV2_BUNDLE}/dsp.ttl"
    "${QUORVEL_LV2_BUNDLE}/ui.ttl" "${QUORVEL_LV2_BUNDLE}/presets.ttl")
add_custom_command(OUTPUT ${QUORVEL_LV2_DESCRIPTION}
    COMMAND "${turtle}" "${QUORVEL_LV2_BUNDLE}" "${lv2_binary}"
    DEPENDS "${turtle}"
    VERBATIM)

quorvel_build_machine_tool(quorvel-lv2-modgui modgui "${CMAKE_CURRENT_LIST_DIR}/lv2/Lv2ModGui.cpp")
if(TARGET quorvel-lv2-modgui)
    target_include_directories(quorvel-lv2-modgui PRIVATE "${CMAKE_CURRENT_LIST_DIR}/lv2")
endif()
set(QUORVEL_LV2_MODGUI "${QUORVEL_LV2_BUNDLE}/modgui.ttl")
# In the sanitizer trees the drawing meets JUCE's own known reports.
add_custom_command(OUTPUT ${QUORVEL_LV2_MODGUI}
    COMMAND "${CMAKE_COMMAND}" -E env
        "UBSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/ubsan.supp"
        "${modgui}" "${QUORVEL_LV2_BUNDLE}"
    DEPENDS "${modgui}"
    VERBATIM)
# MOD's terms, described for validators where MOD's schemas are not installed.
set(QUORVEL_LV2_MOD_TERMS "${QUORVEL_LV2_BUNDLE}/mod-terms.ttl")
add_custom_command(OUTPUT ${QUORVEL_LV2_MOD_TERMS}
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_LIST_DIR}/lv2/mod-terms.ttl"
        "${QUORVEL_LV2_MOD_TERMS}"
    DEPENDS "${CMAKE_CURRENT_LIST_DIR}/lv2/mod-terms.ttl"
    VERBATIM)
add_custom_target(Quorvel_LV2_description ALL
    DEPENDS ${QUORVEL_LV2_DESCRIPTION} ${QUORVEL_LV2_MODGUI} ${QUORVEL_LV2_MOD_TERMS})
add_dependencies(Quorvel_LV2 Quorvel_LV2_description)

# The CLAP plug-in: the shared code behind our own CLAP layer, one file named
# "BRASK Quorvel.clap" exporting clap_entry.
# The layer's sources, also linked into the fuzz target that drives it.
set(QUORVEL_CLAP_SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/clap/ClapEditor.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/clap/ClapEntry.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/clap/ClapEventLoop.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/clap/ClapInstance.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/clap/ClapThreadCheck.cpp"
    ${QUORVEL_HOSTED_SOURCES})
set(QUORVEL_CLAP_INCLUDES "${CMAKE_CURRENT_LIST_DIR}/clap" ${QUORVEL_HOSTED_INCLUDES})

add_library(Quorvel_CLAP MODULE ${QUORVEL_CLAP_SOURCES})
quorvel_own_sources(${QUORVEL_CLAP_SOURCES})
quorvel_link_shared_code(Quorvel_CLAP)
quorvel_identity_definitions(Quorvel_CLAP PRIVATE)
target_include_directories(Quorvel_CLAP PUBLIC ${QUORVEL_CLAP_INCLUDES})
if(NOT QUORVEL_SANITIZER)
    target_link_options(Quorvel_CLAP PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(Quorvel_CLAP PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${QUORVEL_PRODUCT_NAME}"
    SUFFIX ".clap"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Quorvel_artefacts/$<CONFIG>/CLAP")

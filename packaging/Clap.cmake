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

quorvel_add_layer(Quorvel_CLAP CLAP ".clap" ${QUORVEL_CLAP_SOURCES} ENTRY_POINTS clap_entry)
quorvel_identity_definitions(Quorvel_CLAP PRIVATE)
target_include_directories(Quorvel_CLAP PUBLIC ${QUORVEL_CLAP_INCLUDES})

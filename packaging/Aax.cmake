# The AAX module: the shared code behind our own AAX layer, exporting the
# seven entry points an AAX host calls.
set(aax_sources
    "${CMAKE_CURRENT_LIST_DIR}/aax/AaxDescription.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/aax/AaxInstance.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/aax/AaxModule.cpp"
    ${QUORVEL_HOSTED_SOURCES})

quorvel_add_layer(Quorvel_AAX AAX ".aaxdll" ${aax_sources}
    ENTRY_POINTS ACFGetSDKVersion ACFStartup ACFShutdown ACFCanUnloadNow ACFRegisterPlugin
        ACFRegisterComponent ACFGetClassFactory)
target_include_directories(Quorvel_AAX PUBLIC "${CMAKE_CURRENT_LIST_DIR}/aax" ${QUORVEL_HOSTED_INCLUDES})

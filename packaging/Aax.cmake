# The AAX module: the shared code behind our own AAX layer, exporting the
# seven entry points an AAX host calls.
set(aax_sources
    "${CMAKE_CURRENT_LIST_DIR}/aax/AaxDescription.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/aax/AaxInstance.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/aax/AaxModule.cpp"
    ${QUORVEL_HOSTED_SOURCES})

add_library(Quorvel_AAX MODULE ${aax_sources})
quorvel_own_sources(${aax_sources})
quorvel_link_shared_code(Quorvel_AAX)
target_include_directories(Quorvel_AAX PUBLIC "${CMAKE_CURRENT_LIST_DIR}/aax" ${QUORVEL_HOSTED_INCLUDES})
if(NOT QUORVEL_SANITIZER)
    target_link_options(Quorvel_AAX PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(Quorvel_AAX PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${QUORVEL_PRODUCT_NAME}"
    SUFFIX ".aaxdll"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Quorvel_artefacts/$<CONFIG>/AAX")

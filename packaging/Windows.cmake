# The Windows version resource, one for both DLLs.
enable_language(RC)
string(REPLACE "." ";" version_parts "${QUORVEL_VERSION}")
list(GET version_parts 0 QUORVEL_VERSION_MAJOR)
list(GET version_parts 1 QUORVEL_VERSION_MINOR)
list(GET version_parts 2 QUORVEL_VERSION_PATCH)
set(QUORVEL_VERSION_RC "${CMAKE_BINARY_DIR}/packaging/version.rc")
configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/version.rc.in" "${QUORVEL_VERSION_RC}" @ONLY)

foreach(deliverable Quorvel_VST3 Quorvel_AAX)
    if(TARGET ${deliverable})
        target_sources(${deliverable} PRIVATE "${QUORVEL_VERSION_RC}")
    endif()
endforeach()

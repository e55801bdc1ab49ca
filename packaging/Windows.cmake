# The Windows version resource, one for both DLLs.
enable_language(RC)
string(REPLACE "." ";" version_parts "${QUORVEL_VERSION}")
list(GET version_parts 0 QUORVEL_VERSION_MAJOR)
list(GET version_parts 1 QUORVEL_VERSION_MINOR)
list(GET version_parts 2 QUORVEL_VERSION_PATCH)
set(QUORVEL_VERSION_RC "${CMAKE_BINARY_DIR}/packaging/version.rc")
configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/version.rc.in" "${QUORVEL_VERSION_RC}" @ONLY)

foreach(deliverable Quorvel_VST3 Quorvel_AAX Quorvel_CLAP)
    if(TARGET ${deliverable})
        target_sources(${deliverable} PRIVATE "${QUORVEL_VERSION_RC}")
    endif()
endforeach()

# The installer of the VST3 and CLAP plug-ins, made with NSIS from the built DLLs.
find_program(QUORVEL_MAKENSIS makensis)
if(TARGET Quorvel_VST3 AND QUORVEL_MAKENSIS)
    set(QUORVEL_INSTALLER_FILE "${CMAKE_BINARY_DIR}/${QUORVEL_PRODUCT_NAME} ${QUORVEL_VERSION} Setup.exe")
    # The DLLs ship without their symbol tables and debug sections; the
    # build tree keeps them whole, for debugging.
    set(QUORVEL_INSTALLER_DLL "${CMAKE_BINARY_DIR}/shipped/${QUORVEL_PRODUCT_NAME}.vst3")
    set(QUORVEL_INSTALLER_CLAP "${CMAKE_BINARY_DIR}/shipped/${QUORVEL_PRODUCT_NAME}.clap")
    add_custom_command(OUTPUT "${QUORVEL_INSTALLER_DLL}" "${QUORVEL_INSTALLER_CLAP}"
        COMMAND "${CMAKE_STRIP}" --strip-all -o "${QUORVEL_INSTALLER_DLL}" "$<TARGET_FILE:Quorvel_VST3>"
        COMMAND "${CMAKE_STRIP}" --strip-all -o "${QUORVEL_INSTALLER_CLAP}" "$<TARGET_FILE:Quorvel_CLAP>"
        DEPENDS Quorvel_VST3 Quorvel_CLAP
        VERBATIM)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/installer.nsi.in"
        "${CMAKE_BINARY_DIR}/packaging/installer.nsi.in" @ONLY)
    file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/packaging/installer.nsi"
        INPUT "${CMAKE_BINARY_DIR}/packaging/installer.nsi.in")
    add_custom_command(OUTPUT "${QUORVEL_INSTALLER_FILE}"
        COMMAND "${QUORVEL_MAKENSIS}" -V2 -NOCD "${CMAKE_BINARY_DIR}/packaging/installer.nsi"
        DEPENDS "${QUORVEL_INSTALLER_DLL}" "${QUORVEL_INSTALLER_CLAP}"
            "${CMAKE_BINARY_DIR}/packaging/installer.nsi"
            "${QUORVEL_VST3_PRESETS_STAMP}"
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
        VERBATIM)
    add_custom_target(quorvel-installer ALL DEPENDS "${QUORVEL_INSTALLER_FILE}")
endif()

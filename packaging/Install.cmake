# Where `cmake --install` puts the Linux deliverables under its prefix, and the
# Debian package made of the same files (`cpack -G DEB` in the build tree).

# Hosts scan lib/vst3, lib/lv2 and lib/clap under /usr and /usr/local,
# without an architecture triplet.
set(quorvel_artefacts "${CMAKE_BINARY_DIR}/Quorvel_artefacts/${CMAKE_BUILD_TYPE}")

if(TARGET Quorvel_VST3)
    install(DIRECTORY "${quorvel_artefacts}/VST3/${QUORVEL_PRODUCT_NAME}.vst3"
        DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS COMPONENT plugins)
endif()
if(TARGET Quorvel_VST3_presets)
    # Where hosts look for a VST3 plug-in's presets on Linux: the prefix's
    # share/vst3/presets, or, installed for one user into ~/.local, that
    # user's ~/.vst3/presets.
    install(CODE "
        set(presets \"\${CMAKE_INSTALL_PREFIX}/share/vst3/presets/${QUORVEL_COMPANY_NAME}\")
        if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND DEFINED ENV{HOME}
           AND \"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"\$ENV{HOME}/.local\")
            set(presets \"\$ENV{HOME}/.vst3/presets/${QUORVEL_COMPANY_NAME}\")
        endif()
        file(INSTALL \"${QUORVEL_VST3_PRESETS}\" DESTINATION \"\${presets}\")" COMPONENT plugins)
endif()
if(TARGET Quorvel_LV2)
    install(DIRECTORY "${quorvel_artefacts}/LV2/${QUORVEL_PRODUCT_NAME}.lv2"
        DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS COMPONENT plugins)
endif()
if(TARGET Quorvel_CLAP)
    install(FILES "$<TARGET_FILE:Quorvel_CLAP>"
        DESTINATION lib/clap PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        COMPONENT plugins)
endif()
if(TARGET Quorvel_Standalone)
    # A command name without a space.
    install(PROGRAMS "$<TARGET_FILE:Quorvel_Standalone>"
        DESTINATION bin RENAME brask-quorvel COMPONENT plugins)
endif()
if(TARGET quorvel-render)
    install(TARGETS quorvel-render RUNTIME DESTINATION bin COMPONENT plugins)
endif()

# What is installed ships without its symbol tables (the build tree keeps
# the binaries whole, for debugging).
set(installed_binaries
    "lib/vst3/${QUORVEL_PRODUCT_NAME}.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux/${QUORVEL_PRODUCT_NAME}.so"
    "lib/lv2/${QUORVEL_PRODUCT_NAME}.lv2/lib${QUORVEL_PRODUCT_NAME}.so"
    "lib/clap/${QUORVEL_PRODUCT_NAME}.clap" bin/brask-quorvel bin/quorvel-render)
list(TRANSFORM installed_binaries PREPEND "\"")
list(TRANSFORM installed_binaries APPEND "\"")
list(JOIN installed_binaries " " installed_binaries)
install(CODE "
    foreach(binary IN ITEMS ${installed_binaries})
        set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\")
        if(EXISTS \"\${installed}\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${installed}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()" COMPONENT plugins)

# Debian's name for the architecture the binaries are built for (the package
# of a cross build is the target's, not the machine's).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(QUORVEL_DEB_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(QUORVEL_DEB_ARCHITECTURE arm64)
else()
    message(FATAL_ERROR "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brask-quorvel)
set(CPACK_PACKAGE_VERSION "${QUORVEL_VERSION}")
set(CPACK_PACKAGE_VENDOR "${QUORVEL_COMPANY_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUORVEL_PRODUCT_NAME}: a soft-to-hard clipper (VST3, LV2, CLAP, standalone)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORVEL_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_COMPANY_NAME}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Input gain, drive into a soft-to-hard knee clip curve (optionally at twice
the host rate), a crossfade that takes the clip stage in and out, a full-scale
ceiling and output gain. Installs the VST3, LV2 and CLAP plug-ins, the standalone
application (brask-quorvel) and the offline render tool (quorvel-render).")
# Runtime dependencies from the shared libraries the binaries link: the C
# library, and ALSA and the render tool's file libraries, whose packages keep
# their names in Debian 12 and 13 and Ubuntu 22.04 and 24.04 (libasound2 is
# provided by libasound2t64 where that replaced it).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# The package comes out of every build, made again only when a deliverable changed.
set(QUORVEL_DEB "${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_NAME}_${QUORVEL_VERSION}_${QUORVEL_DEB_ARCHITECTURE}.deb")
# What an installed tree is made of: the deliverables, the generated files
# beside them and the install rules.
set(installed_from Quorvel_VST3 Quorvel_LV2 Quorvel_CLAP Quorvel_Standalone quorvel-render
    ${QUORVEL_LV2_DESCRIPTION} ${QUORVEL_VST3_PRESETS_STAMP} "${CMAKE_BINARY_DIR}/cmake_install.cmake")
add_custom_command(OUTPUT "${QUORVEL_DEB}"
    COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake" -Q
    DEPENDS ${installed_from} "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    VERBATIM)
add_custom_target(quorvel-deb ALL DEPENDS "${QUORVEL_DEB}")

# The portable archive for every other distribution: the same files as the
# package, under the archive's own folder, with install.sh and a short README.
set(QUORVEL_PORTABLE_NAME "brask-quorvel-${QUORVEL_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(QUORVEL_PORTABLE "${CMAKE_BINARY_DIR}/${QUORVEL_PORTABLE_NAME}.tar.xz")
set(stage "${CMAKE_BINARY_DIR}/portable")
configure_file("${CMAKE_CURRENT_LIST_DIR}/linux/README.txt" "${stage}-README.txt" @ONLY)
add_custom_command(OUTPUT "${QUORVEL_PORTABLE}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${stage}"
    COMMAND "${CMAKE_COMMAND}" --install "${CMAKE_BINARY_DIR}" --prefix "${stage}/${QUORVEL_PORTABLE_NAME}"
        > /dev/null
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_LIST_DIR}/linux/install.sh"
        "${stage}/${QUORVEL_PORTABLE_NAME}/install.sh"
    COMMAND "${CMAKE_COMMAND}" -E copy "${stage}-README.txt" "${stage}/${QUORVEL_PORTABLE_NAME}/README.txt"
    COMMAND tar -C "${stage}" --sort=name --owner=0 --group=0 --numeric-owner
        -I "xz -T0" -cf "${QUORVEL_PORTABLE}" "${QUORVEL_PORTABLE_NAME}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${stage}"
    DEPENDS ${installed_from} "${CMAKE_CURRENT_LIST_DIR}/linux/install.sh" "${stage}-README.txt"
    VERBATIM)
add_custom_target(quorvel-portable ALL DEPENDS "${QUORVEL_PORTABLE}")

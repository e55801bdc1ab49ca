# Every Linux binary the build ships, held to what loads on any current
# distribution (binary-check.py): the plug-ins need glibc alone and export
# only their entry points; the programs also take the libraries named here
# from the system, by sonames every distribution's package keeps.
set(QUORVEL_BINARY_CHECK "${CMAKE_CURRENT_LIST_DIR}/binary-check.py")

function(quorvel_add_binary_checks prefix)
    set(check /usr/bin/python3 "${QUORVEL_BINARY_CHECK}")
    foreach(format VST3 LV2 CLAP)
        if(TARGET Quorvel_${format})
            add_test(NAME ${prefix}.${format}NeedsOnlyGlibc
                COMMAND ${check} "$<TARGET_FILE:Quorvel_${format}>"
                        --exports $<TARGET_PROPERTY:Quorvel_${format},QUORVEL_ENTRY_POINTS>
                COMMAND_EXPAND_LISTS)
        endif()
    endforeach()
    if(TARGET Quorvel_Standalone)
        add_test(NAME ${prefix}.StandaloneNeedsGlibcAndAlsa
            COMMAND ${check} "$<TARGET_FILE:Quorvel_Standalone>" --also libasound.so.2)
    endif()
    if(TARGET quorvel-render)
        add_test(NAME ${prefix}.RenderToolNeedsGlibcAndItsFileLibraries
            COMMAND ${check} "$<TARGET_FILE:quorvel-render>"
                    --also libsndfile.so.1 libebur128.so.1 libsoxr.so.0)
    endif()
endfunction()

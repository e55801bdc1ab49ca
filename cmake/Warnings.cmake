# JUCE's recommended warning set (GCC), applied to our own source files only:
# JUCE's module sources are compiled inside the same targets and are not ours
# to keep warning-free.
set(QUORVEL_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized
    -Wunused-parameter -Wsign-compare -Wsign-conversion -Wunreachable-code
    -Wcast-align -Wno-implicit-fallthrough -Wno-maybe-uninitialized
    -Wno-ignored-qualifiers -Wswitch-enum
    -Wredundant-decls -Wno-strict-overflow -Wshadow
    -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(REMOVE_ITEM QUORVEL_WARNING_FLAGS -Wno-maybe-uninitialized)
endif()

# We never read floating-point exception flags; telling the compiler so lets
# it turn the clip curve's selects into vector blends. Results are unchanged.
set(QUORVEL_CODEGEN_FLAGS -fno-trapping-math)

function(quorvel_own_sources)
    set_source_files_properties(${ARGN}
        DIRECTORY "${CMAKE_SOURCE_DIR}"
        PROPERTIES COMPILE_OPTIONS "${QUORVEL_WARNING_FLAGS};${QUORVEL_CODEGEN_FLAGS}")
endfunction()

# A rebuild of JUCE's modules dominates build time; ccache makes repeated
# configure-from-scratch builds (CI's fresh clones, new build folders) cheap.
# Paths inside the tree are hashed relative to it, so a clone elsewhere hits
# the same cache entries. JUCE's core stamps __DATE__ and __TIME__ into its
# build information, which would make it miss on every build: the cached
# object keeps the stamp of its first build (time_macros).
find_program(QUORVEL_CCACHE ccache)
if(QUORVEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
        CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros "${QUORVEL_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

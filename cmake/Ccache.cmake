# A rebuild of JUCE's modules dominates build time; ccache makes repeated
# configure-from-scratch builds (CI, fresh build folders) cheap.
find_program(QUORVEL_CCACHE ccache)
if(QUORVEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${QUORVEL_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${QUORVEL_CCACHE}")
endif()

# Cross-building the Linux arm64 deliverables with Debian's cross toolchain
# (crossbuild-essential-arm64) against Debian's arm64 libraries installed side
# by side with the machine's own (multiarch).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The cross pkg-config reads the arm64 libraries' .pc files only.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")

# Build-time tools (JUCE's juceaide) are the machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Cross-built programs (JUCE's LV2 manifest helper, the tests) run under
# qemu-user, against the multiarch arm64 C library and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

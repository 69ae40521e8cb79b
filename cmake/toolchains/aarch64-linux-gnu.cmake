# Cross-compiling for 64-bit Arm Linux with Debian's cross toolchain
# (g++-aarch64-linux-gnu), its libraries and headers under
# /usr/aarch64-linux-gnu; programs run under qemu-user
# (qemu-aarch64 -L /usr/aarch64-linux-gnu).
#   cmake -S . -B build/aarch64 -DTALVO_MODEL_ONLY=ON \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TALVO_CROSS_TRIPLE aarch64-linux-gnu)
set(TALVO_CROSS_ROOT /usr/${TALVO_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${TALVO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TALVO_CROSS_TRIPLE}-g++)

# Libraries, headers and packages from the target's root only; programs
# (the build's tools) from the host.
set(CMAKE_FIND_ROOT_PATH ${TALVO_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TALVO_CROSS_ROOT})

# Cross build for linux_arm64 with Debian's cross toolchain (crossbuild-essential-arm64) and the
# arm64 packages of the dependencies (multiarch); the host's protoc and grpc_cpp_plugin generate
# the code. Tests and test discovery run under qemu's user emulation, with the arm64 loader and
# C library of the multiarch packages (libc6:arm64, which the arm64 -dev packages bring): that
# loader finds the multiarch libraries through the system's cache. (With `-L
# /usr/aarch64-linux-gnu` qemu would take the cross toolchain's loader, of another Debian
# revision, while the cache still names the multiarch C library; the two disagree on the
# loader's shared data, and the first thread a program starts never returns.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_STRIP aarch64-linux-gnu-strip CACHE FILEPATH "")
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)

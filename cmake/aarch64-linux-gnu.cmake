# Cross-building for ARM64 Linux with Debian's aarch64-linux-gnu compiler (crossbuild-essential-arm64)
# against the :arm64 libraries multiarch installs beside the build machine's own.
# The programs run under qemu-user: ctest and the tests that start child programs go through
# CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VQ_CROSS_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${VQ_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VQ_CROSS_TRIPLET}-g++)
# find_library and find_package look in lib/aarch64-linux-gnu first, never in the build
# machine's lib/x86_64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE ${VQ_CROSS_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${VQ_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config for the target")

# The emulated programs find the ARM64 loader and libraries where multiarch put them
# (/lib/ld-linux-aarch64.so.1, /lib/aarch64-linux-gnu). No -L prefix: with one, an emulated
# fork() never returns in the child (qemu 7.2), and the tests start children.
find_program(VQ_QEMU_AARCH64 qemu-aarch64-static)
if(VQ_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VQ_QEMU_AARCH64})
endif()

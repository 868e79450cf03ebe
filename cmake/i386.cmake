# 32-bit Linux (i386) with the host's multilib g++: the same sources built
# with -m32, run natively.  Floating point stays on the x87 unit, the i386
# default, with its extended-precision intermediates.
#   cmake -S . -B build32 -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
# Debian's multiarch directory for i386 packages (OpenBLAS, GoogleTest).
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# 64-bit Windows with Debian's MinGW-w64 cross toolchain (win32 thread model,
# so nothing needs winpthread); test programs run under Wine.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
foreach(_lang C CXX)
  if(_lang STREQUAL C)
    set(_tool gcc)
  else()
    set(_tool g++)
  endif()
  find_program(CMAKE_${_lang}_COMPILER NAMES ${_triple}-${_tool}-win32 ${_triple}-${_tool} REQUIRED)
endforeach()
find_program(CMAKE_RC_COMPILER NAMES ${_triple}-windres REQUIRED)
find_program(VEMO_DLLTOOL NAMES ${_triple}-dlltool REQUIRED)
find_program(VEMO_OBJDUMP NAMES ${_triple}-objdump REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ and GCC run-times linked statically into every program and DLL;
# a DLL exports none of their symbols.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
foreach(_kind SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT
      "-static-libgcc -static-libstdc++ -Wl,--exclude-libs=libgcc.a:libgcc_eh.a:libstdc++.a")
endforeach()

# Programs of the build (tests) run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)

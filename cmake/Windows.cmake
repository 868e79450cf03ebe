# 64-bit Windows (cmake/mingw-w64.cmake): what the MinGW build adds.
# - OpenBLAS built for Windows from Debian's source package, once per build
#   tree (scripts/openblas-mingw.sh), for cmake/Blas.cmake to link.
# - GoogleTest compiled from Debian's sources with the same compiler.
# - Programs and DLLs in one directory, where Windows looks for the DLLs.
# - vemo_mexw64(): the module vemomex.mexw64.

set(VEMO_OPENBLAS_PREFIX ${CMAKE_BINARY_DIR}/openblas-mingw)
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/openblas-mingw.sh ${VEMO_OPENBLAS_PREFIX}
                RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "scripts/openblas-mingw.sh failed")
endif()
set(VEMO_BLAS_LIBRARY ${VEMO_OPENBLAS_PREFIX}/lib/libopenblas.a CACHE FILEPATH "" FORCE)
set(VEMO_BLAS_INCLUDE ${VEMO_OPENBLAS_PREFIX}/include CACHE PATH "" FORCE)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(BUILD_TESTING AND NOT TARGET GTest::gtest_main)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The win32 thread model of this GCC has no std::mutex, which GoogleTest's
  # Notification needs; it gets one of ours.
  target_compile_definitions(gtest PUBLIC GTEST_HAS_NOTIFICATION_=1)
  target_compile_options(gtest PUBLIC -include ${CMAKE_SOURCE_DIR}/cmake/gtest-notification.h)
endif()

# The tests run under Wine, in a prefix of this build tree that the build
# sets up (it takes a while the first time).
set(VEMO_WINE ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine
    ${CMAKE_SOURCE_DIR}/scripts/wine-run)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VEMO_WINE})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/wine/system.reg COMMAND ${VEMO_WINE}
                   COMMENT "Setting up the Wine prefix" VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS ${CMAKE_BINARY_DIR}/wine/system.reg)

# vemomex.mexw64: a DLL whose one export is mexFunction (cmake/vemomex.def),
# importing the host from libmx.dll and libmex.dll through import libraries
# made from our own .def files, the C run-time from MSVCR90.dll, and the
# system from KERNEL32.dll.  OpenBLAS, libstdc++ and libgcc are inside.
# A manifest binds MSVCR90.dll as Windows loads it, from its side-by-side
# store (Wine loads its own MSVCR90 either way).
function(vemo_mexw64 target)
  set(_implibs "")
  foreach(_lib libmx libmex)
    set(_def ${CMAKE_SOURCE_DIR}/cmake/${_lib}.def)
    set(_a ${CMAKE_BINARY_DIR}/implib/${_lib}.a)
    add_custom_command(OUTPUT ${_a}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/implib
                       COMMAND ${VEMO_DLLTOOL} --input-def ${_def} --dllname ${_lib}.dll --output-lib ${_a}
                       DEPENDS ${_def} VERBATIM)
    list(APPEND _implibs ${_a})
  endforeach()
  add_custom_target(${target}_implibs DEPENDS ${_implibs})

  # The run-time libraries named by hand, MSVCR90 in place of MSVCRT, after
  # OpenBLAS, which needs them too.  libmoldname (old POSIX names) imports
  # from MSVCRT, so it is left out; libmsvcr90 names its functions itself.
  if(NOT TARGET vemo_msvcr90)
    add_library(vemo_msvcr90 INTERFACE)
    target_link_libraries(vemo_msvcr90 INTERFACE vemo_blas -nodefaultlibs
      -Wl,--start-group -Wl,-Bstatic -lstdc++ -lmingw32 -lgcc -lgcc_eh -lmingwex
      -Wl,-Bdynamic -lmsvcr90 -lkernel32 -Wl,--end-group)
  endif()

  # The side-by-side manifest that binds MSVCR90.dll (ISOLATIONAWARE, 2).
  enable_language(RC)
  set(_rc ${CMAKE_BINARY_DIR}/vemomex.rc)
  file(WRITE ${_rc} "2 24 \"${CMAKE_SOURCE_DIR}/cmake/vemomex.manifest\"\n")
  set_source_files_properties(${_rc} PROPERTIES OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/vemomex.manifest)

  add_library(${target} MODULE src/vemomex.cpp cmake/vemomex.def ${_rc})
  add_dependencies(${target} ${target}_implibs)
  target_link_libraries(${target} PRIVATE vemo ${_implibs} vemo_msvcr90)
  target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME vemomex SUFFIX .mexw64
                        LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/vemomex.def)
endfunction()

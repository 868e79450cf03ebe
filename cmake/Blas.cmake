# Serial OpenBLAS (CBLAS and LAPACK), linked statically, with the Fortran
# run-time its LAPACK part needs, so that no deliverable loads a shared BLAS.
# Defines the interface target vemo_blas.

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_arch ${CMAKE_LIBRARY_ARCHITECTURE})
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_arch i386-linux-gnu)
else()
  set(_arch x86_64-linux-gnu)
endif()

set(VEMO_BLAS_LIBRARY "/usr/lib/${_arch}/openblas-serial/libopenblas.a"
    CACHE FILEPATH "Static CBLAS/LAPACK library")
set(VEMO_BLAS_INCLUDE "/usr/include/${_arch}/openblas-serial"
    CACHE PATH "Directory of cblas.h")
if(NOT EXISTS "${VEMO_BLAS_LIBRARY}")
  message(FATAL_ERROR "No static OpenBLAS at ${VEMO_BLAS_LIBRARY}: run scripts/deps.sh")
endif()

# The Fortran run-time, static, from the compiler's own directory.
set(_fortran_rt "")
foreach(_lib libgfortran.a libquadmath.a)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS} -print-file-name=${_lib}
                  OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${_path}" AND EXISTS "${_path}")
    list(APPEND _fortran_rt "${_path}")
  endif()
endforeach()

add_library(vemo_blas INTERFACE)
target_include_directories(vemo_blas SYSTEM INTERFACE "${VEMO_BLAS_INCLUDE}")
target_link_libraries(vemo_blas INTERFACE "${VEMO_BLAS_LIBRARY}" ${_fortran_rt} m)

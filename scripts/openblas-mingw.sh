#!/usr/bin/env bash
# Builds a static, serial, double-precision OpenBLAS (CBLAS and OpenBLAS's own
# LAPACK routines, dtrtrs among them) for 64-bit Windows with the MinGW-w64
# cross compilers, from Debian's own source package of the OpenBLAS that the
# Linux builds link.  Nothing comes from anywhere but Debian's mirrors.
#
# Usage: scripts/openblas-mingw.sh PREFIX
#   PREFIX/lib/libopenblas.a and PREFIX/include/{cblas.h,lapack.h,...} result.
#   A finished PREFIX (its stamp matches this script's settings) is kept as is.
#
# TARGET=GENERIC: plain C kernels compiled for the x86-64 baseline (SSE2), so
# the library runs on any x86-64 Windows machine; serial, no LAPACKE, double
# precision only, which keeps the build to a couple of minutes.
# F_COMPILER: f_check cannot parse the version of Debian's cross gfortran.
# USE_SIMPLE_THREADED_LEVEL3: with BUILD_DOUBLE alone, this OpenBLAS version
# would otherwise compile threaded level-3 drivers into a serial build.
# [SD]GEMMO[NT]COPYOBJ: the generic x86-64 kernel list names these objects
# with a .o suffix, which on Windows (.obj) sends them through the
# profiling rule (-pg); named .obj they are compiled like the rest.
set -euo pipefail

prefix=${1:?usage: scripts/openblas-mingw.sh PREFIX}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

host=x86_64-w64-mingw32
settings=(CC=$host-gcc FC=$host-gfortran HOSTCC=gcc AR=$host-ar RANLIB=$host-ranlib
          BINARY=64 TARGET=GENERIC USE_THREAD=0 NO_SHARED=1 NO_LAPACKE=1
          BUILD_DOUBLE=1 NO_AFFINITY=1 F_COMPILER=GFORTRAN
          USE_SIMPLE_THREADED_LEVEL3=1
          SGEMMONCOPYOBJ=sgemm_oncopy.obj SGEMMOTCOPYOBJ=sgemm_otcopy.obj
          DGEMMONCOPYOBJ=dgemm_oncopy.obj DGEMMOTCOPYOBJ=dgemm_otcopy.obj)
# The source version: the one of the OpenBLAS the Linux builds use.
version=$(dpkg-query -W -f='${source:Version}' libopenblas-serial-dev 2>/dev/null || true)
stamp="openblas ${version:-any} ${settings[*]}"

if [ -f "$prefix/lib/libopenblas.a" ] && [ "$(cat "$prefix/stamp" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

# Debian's source package needs a deb-src entry for the suites the system
# already uses; add one beside the existing sources when there is none.
if ! apt-cache showsrc openblas 2>/dev/null | grep -q '^Package: openblas'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "openblas-mingw: no deb-src entry for openblas; add one (as root) and rerun" >&2
    exit 1
  fi
  src=/etc/apt/sources.list.d/debian.sources
  list=/etc/apt/sources.list.d/vemo-deb-src.sources
  if [ -f "$src" ]; then
    sed -n '/^Types:/s/.*/Types: deb-src/p; /^\(URIs\|Suites\|Components\|Signed-By\):/p; /^$/p' \
      "$src" > "$list"
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      > /etc/apt/sources.list.d/vemo-deb-src.list
  fi
  apt-get update -qq
fi

work="$prefix/build"
rm -rf "$work"
mkdir -p "$work"
(
  cd "$work"
  pkg=openblas
  if [ -n "$version" ] && apt-cache showsrc openblas | grep -qx "Version: $version"; then
    pkg="openblas=$version"
  fi
  apt-get source -qq --download-only "$pkg" > fetch.log 2>&1 || { cat fetch.log >&2; exit 1; }
  dpkg-source -x --no-check ./*.dsc src > unpack.log 2>&1 || { cat unpack.log >&2; exit 1; }
)

src="$work/src"
echo "openblas-mingw: building $(sed -n 's/^Version: //p' "$work"/*.dsc) for $host"
make -C "$src" -j"$(nproc)" "${settings[@]}" libs > "$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; exit 1; }
touch "$src/lib.grd"
make -C "$src" "${settings[@]}" PREFIX="$prefix" install >> "$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; exit 1; }

# The module declares dtrtrs through the LAPACK header Debian ships with
# LAPACKE; it is platform-neutral, so the cross build uses the same copy.
for h in lapack.h lapacke_mangling.h lapacke_config.h; do
  cp "/usr/include/$h" "$prefix/include/$h"
done

rm -rf "$work"
echo "$stamp" > "$prefix/stamp"

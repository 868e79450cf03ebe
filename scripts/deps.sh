#!/usr/bin/env bash
# Installs the Debian packages a job needs, skipping those already there.
# Usage: scripts/deps.sh GROUP...   (groups: build octave python i386 windows profile fuzz valgrind)
# Packages named PKG:ARCH come from that foreign architecture, which is
# added to dpkg first.
set -euo pipefail

packages_of() {
  case "$1" in
    build)  echo "cmake make g++ gfortran libgtest-dev libopenblas-serial-dev liblapacke-dev binutils" ;;
    octave) echo "octave octave-dev" ;;
    python) echo "python3-numpy python3-scipy python3-sklearn python3-threadpoolctl" ;;
    # The 32-bit build: g++ -m32, its Fortran run-time, i386 OpenBLAS and GoogleTest.
    i386)   echo "g++-multilib gfortran-multilib libopenblas-serial-dev:i386 libgtest-dev:i386" ;;
    # The 64-bit Windows build: MinGW-w64 cross compilers (gfortran only for
    # OpenBLAS's configuration), dpkg-source for Debian's OpenBLAS source,
    # GoogleTest's sources, LAPACK's header, and Wine to run the tests.
    windows) echo "g++-mingw-w64-x86-64 gfortran-mingw-w64-x86-64 binutils-mingw-w64-x86-64 dpkg-dev xz-utils googletest liblapacke-dev wine wine64" ;;
    profile) echo "valgrind linux-perf" ;;
    fuzz)   echo "clang libclang-rt-14-dev" ;;
    valgrind) echo "valgrind" ;;
    *) echo "scripts/deps.sh: unknown group '$1'" >&2; exit 2 ;;
  esac
}

# One line per installed architecture of the package.
installed() {
  dpkg-query -W -f='${db:Status-Status}\n' "$1" 2>/dev/null | grep -qx installed
}

missing=()
for group in "$@"; do
  for pkg in $(packages_of "$group"); do
    installed "$pkg" || missing+=("$pkg")
  done
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
for pkg in "${missing[@]}"; do
  case "$pkg" in
    *:*) arch=${pkg##*:}
         dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch" ;;
  esac
done
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# A MEX module exports mexFunction@@MEX and nothing else, carries its BLAS
# inside (no BLAS symbol exported or imported), and needs only the host's
# libmx and libmex, libm, libc and the C/C++ run-times.
# Usage: check_symbols.sh MODULE [ELF32|ELF64]   (the ELF class it must be)
set -euo pipefail
mod=$1
class=${2:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

header=$(readelf -h "$mod")
if [ -n "$class" ]; then
  grep -Eq "^ *Class: +$class\$" <<<"$header" || fail "not $class: $(grep Class: <<<"$header")"
fi
grep -Eq '^ *Type: +DYN ' <<<"$header" || fail "not a shared object: $(grep Type: <<<"$header")"
# Position-independent throughout: no text relocations from a static library.
! readelf -d "$mod" | grep -q TEXTREL || fail "has text relocations"

defined=$(nm -D --defined-only "$mod" | awk '{print $3}' | grep -v '^MEX$' || true)
[ "$defined" = "mexFunction@@MEX" ] || fail "exports: $defined"

undefined=$(nm -D --undefined-only "$mod" | awk '{print $2}')
blas=$(grep -E '^(cblas_|openblas|gotoblas|[sdcz](gemv|dot|copy|scal|trtrs|trsv)_?$|i[sdcz]amax)' <<<"$undefined" || true)
[ -z "$blas" ] || fail "imports BLAS symbols: $blas"
host=$(grep -E '^(mx|mex)' <<<"$undefined" | grep -v '@' || true)
other=$(grep -v -E '^(mx|mex)' <<<"$undefined" | grep -v -E '@(GLIBC|GLIBCXX|CXXABI|GCC)_' | grep -v -E '^(_ITM_|__gmon_start__)' || true)
[ -z "$other" ] || fail "imports from outside the host and the system run-times: $other"

needed=$(readelf -d "$mod" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in $needed; do
  case "$lib" in
    libmx.so|libmex.so|libm.so.6|libc.so.6|libstdc++.so.6|libgcc_s.so.1|libpthread.so.0|ld-linux*|libdl.so.2) ;;
    *) fail "needs $lib" ;;
  esac
done
echo "ok: ${class:-ELF} shared object; exports mexFunction@@MEX only; host imports: $(echo $host | wc -w); needs: $(echo $needed)"

#!/usr/bin/env bash
# The Windows MEX module is a 64-bit DLL that exports mexFunction by name and
# nothing else, and imports only from the host's libmx.dll and libmex.dll,
# the C run-time MSVCR90.dll and KERNEL32.dll; OpenBLAS and the C++ and GCC
# run-times are inside, and a manifest binds MSVCR90.dll.
# Usage: check_pe_symbols.sh OBJDUMP MODULE
set -euo pipefail
objdump=$1
mod=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

headers=$("$objdump" -p "$mod")
grep -q '^Magic[[:space:]]*020b' <<<"$headers" || fail "not a PE32+ (64-bit) image"
grep -Eq 'Characteristics .*\bDLL\b|^[[:space:]]*DLL$' <<<"$headers" || fail "not a DLL"

# Export table: one address, and its name in the name pointer table.
addresses=$(awk '/^[[:space:]]*Export Address Table[[:space:]]+[0-9a-f]+$/ {print $NF; exit}' <<<"$headers")
[ "$addresses" = "00000001" ] || fail "export address table has ${addresses:-no} entries"
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on=1; next}
               on && /^[[:space:]]*\[/ {print $NF; next} on {on=0}' <<<"$headers")
[ "$exports" = "mexFunction" ] || fail "exports: $(echo $exports)"

dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort -f | tr '\n' ' ')
for dll in $dlls; do
  case "${dll,,}" in
    libmx.dll|libmex.dll|msvcr90.dll|kernel32.dll) ;;
    *) fail "imports from $dll" ;;
  esac
done
# The side-by-side manifest that binds MSVCR90.dll as Windows loads it.
strings -n 8 "$mod" | grep 'name="Microsoft.VC90.CRT"' >/dev/null || fail "no MSVCR90 manifest"

echo "ok: PE32+ DLL; exports mexFunction only; imports from: $dlls"

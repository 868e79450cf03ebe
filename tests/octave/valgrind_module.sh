#!/usr/bin/env bash
# Runs the Octave tests of the module under valgrind's memcheck and fails on
# any error whose stack passes through the module (Octave's own errors are
# not ours to judge), or when a test fails.
# Usage: valgrind_module.sh OCTAVE_CLI MODULE_DIR TESTS_DIR
set -euo pipefail
octave=$1 module_dir=$2 tests_dir=$3
log=$(mktemp)
trap 'rm -f "$log"' EXIT

status=0
valgrind --tool=memcheck --num-callers=40 --log-file="$log" \
  "$octave" --norc --no-history -q --eval \
  "addpath('$module_dir'); cd('$tests_dir'); [n, nmax] = test('vemomex_tests', 'quiet', stdout); printf('%d passed, %d failed\n', n, nmax - n); exit(n != nmax)" \
  || status=$?

# Valgrind's report is blocks of lines separated by a bare '==PID== ' line;
# keep the error blocks with a frame in the module.
ours=$(awk '
  function flush() { if (block ~ /\(in [^)]*vemomex\.mex\)|\((vemomex|vemocore|vemoutils)\.cpp:/) print block; block = "" }
  /^==[0-9]+== $/ { flush(); next }
  { block = block $0 "\n" }
  END { flush() }' "$log")
grep -E "ERROR SUMMARY" "$log" | sed 's/^==[0-9]*== /valgrind: /'
if [ -n "$ours" ]; then
  echo "valgrind errors in the module:"
  echo "$ours"
  exit 1
fi
echo "valgrind: no errors in the module's code"
exit "$status"

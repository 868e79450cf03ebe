#!/usr/bin/python3
"""Writes the fuzzer's seed corpus (seeds/): the well-formed calls of the
gateway and Octave tests, and a few of their rejected calls, in the input
layout that fuzz_gateway.cpp decodes."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DOUBLE, SINGLE, INT32, LOGICAL, CHAR = 0, 4, 5, 6, 7


def raw(v):
    return bytes([255]) + struct.pack("<d", v)


def matrix(cls=DOUBLE, flags=0, shape=b"\0"):
    return bytes([cls, flags]) + shape


def scalar(v, cls=DOUBLE, flags=0):
    return bytes([cls, flags, 0]) + raw(v)


def call(m, p, n, mut, k, err, verbose, nlhs=2, nrhs=8, data=None, seed=1,
         overrides=None, pokes=()):
    """data: None for a consistent random problem from seed, else the
    elements of D, X, DtX and G in column order."""
    out = bytes([nlhs, 0 if nrhs == 8 else 240 + nrhs, m, p, n,
                 0 if data is None else 1, seed])
    overrides = overrides or {}
    for i in range(4):
        out += overrides.get(i, matrix())
    for i, v in enumerate((mut, k, err, verbose)):
        out += overrides.get(4 + i, scalar(v))
    if data is not None:
        for v in data:
            out += raw(v)
    out += bytes([len(pokes)])
    for i, pos, v in pokes:
        out += bytes([i]) + struct.pack("<H", pos) + raw(v)
    return out


nan, inf = float("nan"), float("inf")
x = [3, -1, 2, 0.5]
eye = [1.0 if r == c else 0.0 for c in range(4) for r in range(4)]
seeds = {
    "batch": call(6, 9, 4, 0.01, 3, 1e-6, 0, seed=11),
    "verbose": call(6, 9, 4, 0.5, 3.9, 1e-9, 1),
    "verbose_fraction": call(6, 9, 4, -2, 2, 1234.5678, 2.7),
    "k_fraction": call(6, 9, 4, nan, -0.5, inf, 1),
    "one_output": call(6, 9, 4, 0, 2, 0, 0, nlhs=1),
    "no_output": call(6, 9, 4, 0, 2, 0, 0, nlhs=0),
    "no_signals": call(6, 9, 0, 0, 2, 0, 1),
    "identity": call(4, 4, 1, 0, 4, 0, 0, data=eye + x + x + eye),
    "identity_mut": call(4, 4, 1, 0.6, 4, 0, 0, data=eye + x + x + eye),
    "k_beyond_p": call(3, 2, 3, 0, 7, 0, 0),
    "k_beyond_m": call(2, 5, 3, 0, 9, 0, 0),
    "no_rows": call(0, 3, 2, 0, 2, 0, 0),
    "no_atoms": call(4, 0, 2, 0, 2, 0, 0),
    "nan_in_x": call(5, 8, 3, 0.1, 4, 1e-3, 0, pokes=[(1, 2, nan)]),
    "inf_in_g": call(5, 8, 3, 0.1, 4, 1e-3, 0, pokes=[(3, 9, inf)]),
    "int_scalars": call(6, 9, 4, 0, 2, 0, 1, overrides={5: scalar(2, INT32), 7: scalar(1, LOGICAL)}),
    "reject_nrhs": call(6, 9, 4, 0, 2, 0, 1, nrhs=7),
    "reject_single": call(6, 9, 4, 0, 2, 0, 1, overrides={0: matrix(SINGLE)}),
    "reject_complex": call(6, 9, 4, 0, 2, 0, 1, overrides={1: matrix(flags=1)}),
    "reject_sparse": call(6, 9, 4, 0, 2, 0, 1, overrides={2: matrix(flags=2)}),
    "reject_shape": call(6, 9, 4, 0, 2, 0, 1, overrides={3: matrix(shape=bytes([5, 2, 1]))}),
    "reject_char": call(6, 9, 4, 0, 2, 0, 1, overrides={6: scalar(1, CHAR)}),
    "reject_k": call(6, 9, 4, 0, -1, 0, 1),
    "reject_large": call(6, 9, 4, 0, 2, 0, 1, overrides={0: matrix(shape=bytes([7, 2]))}),
}
os.makedirs(os.path.join(HERE, "seeds"), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(HERE, "seeds", name), "wb") as f:
        f.write(data)

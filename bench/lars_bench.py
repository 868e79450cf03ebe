#!/usr/bin/python3
"""Speed of the Octave module against scikit-learn on the same data.

Per configuration (m, p, k, n) it codes one batch with vemomex (in Octave,
timing only the vemomex call), with scikit-learn's LARS through
sparse_encode(..., algorithm='lars') and with its orthogonal matching
pursuit (orthogonal_mp_gram), all single-threaded, each after a warm-up and
as the median of several repetitions of the process's CPU time (less
disturbed than wall time on a shared machine; both sides run one thread).  It prints signals per second of each
side and their ratio, the share of signals on which vemomex and LARS select
the same atoms and, on those, the largest relative difference between
vemomex's Gamma and the least-squares fit on the atoms (scikit-learn stops
at the k-th breakpoint; the module's last step goes on to that fit).

scikit-learn runs a Python loop per signal: on large batches it is timed on
the first signals only, which the output says; rates per signal compare.

Usage: lars_bench.py OCTAVE_MODULE_DIR [--smoke | --default-only]
  --smoke  one small configuration; exits non-zero unless both sides agree
           (no speed is asserted).
"""
import os
import sys

# One BLAS thread for numpy, set before numpy loads its BLAS.  A core type
# forced on the machine (OPENBLAS_CORETYPE, with OPENBLAS_L2_SIZE) slows a
# current numpy: it is lifted for this process alone and handed back to
# Octave, whose module keeps the machine's setting.
for var in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"
FORCED_CORE = {v: os.environ.pop(v) for v in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
               if v in os.environ}

import argparse  # noqa: E402
import statistics  # noqa: E402
import subprocess  # noqa: E402
import tempfile  # noqa: E402
import time  # noqa: E402

import numpy as np  # noqa: E402
import scipy.io  # noqa: E402
import scipy.sparse  # noqa: E402
from sklearn.decomposition import sparse_encode  # noqa: E402
from sklearn.linear_model import orthogonal_mp_gram  # noqa: E402

try:
    from threadpoolctl import threadpool_info, threadpool_limits
except ImportError:  # timing still single-threaded through the variables above
    threadpool_info = threadpool_limits = None

FIT_TOL = 1e-9


def problem(m, p, n, k, seed):
    """Unit-norm Gaussian D; signals of k atoms of D with coefficients in
    +-[1, 2], plus Gaussian noise of deviation 0.01; DtX and G formed here."""
    rng = np.random.default_rng(seed)
    D = rng.standard_normal((m, p))
    D /= np.linalg.norm(D, axis=0)
    s = min(k, p, m // 2)
    atoms = np.argpartition(rng.random((n, p)), s, axis=1)[:, :s]
    vals = rng.uniform(1, 2, (n, s)) * rng.choice([-1.0, 1.0], (n, s))
    S = scipy.sparse.csc_matrix((vals.ravel(), (atoms.ravel(), np.repeat(np.arange(n), s))),
                                shape=(p, n))
    X = np.asfortranarray((S.T @ D.T).T) + 0.01 * rng.standard_normal((m, n))
    X = np.asfortranarray(X)
    return D, X, D.T @ X, D.T @ D


OCTAVE_SCRIPT = """
addpath('{moddir}'); load('{inp}');
nw = min(columns(X), 200);
vemomex(D, X(:, 1:nw), DtX(:, 1:nw), G, 0, k, 0, 0);
t = zeros(reps, 1);
for r = 1:reps
  t0 = cputime; Gamma = vemomex(D, X, DtX, G, 0, k, 0, 0); t(r) = cputime - t0;
end
Gamma = Gamma(:, 1:nkeep);
save('-mat-binary', '{out}', 'Gamma', 't');
"""


def run_vemomex(moddir, D, X, DtX, G, k, reps, nkeep):
    """Times vemomex in Octave; returns the seconds of each repetition and
    the first nkeep columns of Gamma."""
    env = dict(os.environ, **FORCED_CORE)
    with tempfile.TemporaryDirectory() as tmp:
        inp, out = os.path.join(tmp, "in.mat"), os.path.join(tmp, "out.mat")
        scipy.io.savemat(inp, {"D": D, "X": X, "DtX": DtX, "G": G, "k": float(k),
                               "reps": float(reps), "nkeep": float(nkeep)})
        script = OCTAVE_SCRIPT.format(moddir=moddir, inp=inp, out=out)
        subprocess.run(["octave-cli", "--norc", "--no-history", "-q", "--eval", script],
                       check=True, stdin=subprocess.DEVNULL, env=env)
        res = scipy.io.loadmat(out)
    return res["t"].ravel(), res["Gamma"]


def timed(fn, reps):
    """Median seconds of reps calls of fn after one warm-up, and its result."""
    fn(warm=True)
    times = []
    for _ in range(reps):
        t0 = time.process_time()
        result = fn(warm=False)
        times.append(time.process_time() - t0)
    return statistics.median(times), result


def agreement(D, X, Gamma, code):
    """Share of signals with the same atoms in Gamma (p x n) and code
    (n x p), and on those the largest relative difference between Gamma and
    the least-squares fit on its atoms."""
    same, worst = 0, 0.0
    for i in range(code.shape[0]):
        atoms = np.flatnonzero(Gamma[:, i])
        if not np.array_equal(atoms, np.flatnonzero(code[i])):
            continue
        same += 1
        fit = np.linalg.lstsq(D[:, atoms], X[:, i], rcond=None)[0]
        worst = max(worst, np.max(np.abs(Gamma[atoms, i] - fit)) / np.max(np.abs(fit)))
    return same / code.shape[0], worst


def bench(moddir, m, p, k, n, nsub, reps, seed):
    D, X, DtX, G = problem(m, p, n, k, seed)
    nsub = min(n, nsub)
    t_vemo, Gamma = run_vemomex(moddir, D, X, DtX, G, k, reps, nsub)
    Xs, DtXs = np.ascontiguousarray(X[:, :nsub].T), np.asfortranarray(DtX[:, :nsub])
    nw = min(nsub, 50)

    def lars(warm):
        cols = nw if warm else nsub
        return sparse_encode(Xs[:cols], D.T, gram=G, cov=DtXs[:, :cols], algorithm="lars",
                             n_nonzero_coefs=k, n_jobs=1)

    def omp(warm):
        cols = nw if warm else nsub
        return orthogonal_mp_gram(G, DtXs[:, :cols], n_nonzero_coefs=k)

    t_lars, code = timed(lars, max(1, reps // 2))
    t_omp, _ = timed(omp, max(1, reps // 2))
    same, worst = agreement(D, X, Gamma, code)
    return {"m": m, "p": p, "k": k, "n": n, "nsub": nsub,
            "vemo": n / float(np.median(t_vemo)), "lars": nsub / t_lars, "omp": nsub / t_omp,
            "same": same, "fit": worst}


def print_row(r):
    sub = "" if r["nsub"] == r["n"] else f"  (scikit-learn on the first {r['nsub']})"
    print(f"{r['m']:5d} {r['p']:5d} {r['k']:4d} {r['n']:7d} | {r['vemo']:11.0f} {r['lars']:9.0f}"
          f" {r['omp']:9.0f} | {r['vemo'] / r['lars']:8.1f} {r['vemo'] / r['omp']:7.1f}"
          f" | {100 * r['same']:6.2f}% {r['fit']:9.1e}{sub}", flush=True)


HEADER = ("    m     p    k       n |  vemomex/s    LARS/s     OMP/s | vs LARS  vs OMP"
          " |    same  max |G-fit|/|fit|")


def blas_note():
    if threadpool_info is None:
        return "numpy BLAS: threadpoolctl not installed"
    notes = [" ".join(str(i[key]) for key in ("internal_api", "version", "architecture")
                      if i.get(key)) + f", {i.get('num_threads')} thread(s)"
             for i in threadpool_info()]
    forced = ", ".join(f"{v}={x}" for v, x in FORCED_CORE.items())
    return ("numpy BLAS: " + "; ".join(notes)
            + (f" ({forced} lifted for numpy, kept for Octave)" if forced else ""))


def scaling(rows, axis):
    base = rows[0]
    print(f"time per signal along {axis}:")
    for r in rows:
        print(f"  {axis} = {r[axis]:6d}: vemomex {1e6 / r['vemo']:8.2f} us (x{base['vemo'] / r['vemo']:5.2f}),"
              f"  LARS {1e6 / r['lars']:9.2f} us (x{base['lars'] / r['lars']:5.2f}),"
              f"  OMP {1e6 / r['omp']:8.2f} us (x{base['omp'] / r['omp']:5.2f})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("moddir")
    ap.add_argument("--smoke", action="store_true")
    ap.add_argument("--default-only", action="store_true")
    args = ap.parse_args()
    print(blas_note())
    print(HEADER)
    if args.smoke:
        r = bench(args.moddir, 32, 128, 8, 300, 300, 2, 7)
        print_row(r)
        ok = r["same"] >= 0.9 and r["fit"] <= FIT_TOL
        print(f"{int(ok)} passed, {int(not ok)} failed")
        return 0 if ok else 1

    default = bench(args.moddir, 64, 256, 16, 20000, 5000, 7, 1)
    print_row(default)
    print(f"default: vemomex codes {default['vemo'] / default['lars']:.1f} times as many signals"
          f" per second as LARS, {default['vemo'] / default['omp']:.1f} times as many as OMP")
    if args.default_only:
        return 0
    axes = [("n", [(64, 256, 16, n, 2000) for n in (1000, 10000, 100000)]),
            ("k", [(256, 1024, k, 10000, 1000) for k in (4, 16, 64)]),
            ("p", [(64, p, 16, 10000, 1000) for p in (256, 1024, 4096)])]
    for axis, configs in axes:
        rows = []
        for seed, (m, p, k, n, nsub) in enumerate(configs, start=2):
            rows.append(bench(args.moddir, m, p, k, n, nsub, 5, seed))
            print_row(rows[-1])
        scaling(rows, axis)
    return 0


if __name__ == "__main__":
    if threadpool_limits is not None:
        with threadpool_limits(limits=1):
            sys.exit(main())
    sys.exit(main())

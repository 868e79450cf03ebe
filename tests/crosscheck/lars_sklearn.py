#!/usr/bin/python3
"""Cross-check of the Octave module with scikit-learn's least-angle
regression on random well-conditioned problems.

For every signal whose scikit-learn path takes k steps without dropping an
atom, the module must select the same atoms, its Gamma must be the
least-squares fit on them (the module's last step goes to that fit), and
Mu(j) * norm(residual after j steps of the peer's path) must equal the
peer's largest correlation at step j.

Usage: lars_sklearn.py OCTAVE_MODULE_DIR
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.io
from sklearn.linear_model import lars_path_gram

TOL = 1e-9


def problem(m, p, n, s, noise, seed):
    rng = np.random.default_rng(seed)
    D = rng.standard_normal((m, p))
    D /= np.linalg.norm(D, axis=0)
    X = np.zeros((m, n))
    for i in range(n):
        atoms = rng.choice(p, s, replace=False)
        X[:, i] = D[:, atoms] @ (rng.uniform(1, 2, s) * rng.choice([-1, 1], s))
    X += noise * rng.standard_normal((m, n))
    return D, X


def code_in_octave(moddir, D, X, k):
    with tempfile.TemporaryDirectory() as tmp:
        inp, out = os.path.join(tmp, "in.mat"), os.path.join(tmp, "out.mat")
        scipy.io.savemat(inp, {"D": D, "X": X, "k": float(k)})
        script = (f"addpath('{moddir}'); load('{inp}'); "
                  "[Gamma, Mu] = vemomex(D, X, D' * X, D' * D, 0, k, 0, 0); "
                  f"save('-mat7-binary', '{out}', 'Gamma', 'Mu');")
        subprocess.run(["octave-cli", "--norc", "--no-history", "-q", "--eval", script],
                       check=True, stdin=subprocess.DEVNULL)
        res = scipy.io.loadmat(out)
    return res["Gamma"], res["Mu"]


def main(moddir):
    failures = compared = 0
    for (m, p, n, k, seed) in [(32, 80, 150, 8, 1), (64, 256, 100, 16, 2)]:
        D, X = problem(m, p, n, 4, 0.01, seed)
        G, DtX = D.T @ D, D.T @ X
        Gamma, Mu = code_in_octave(moddir, D, X, k)
        for i in range(n):
            alphas, active, coefs, n_iter = lars_path_gram(
                DtX[:, i], G, n_samples=1, max_iter=k, method="lar", return_n_iter=True)
            if len(active) != n_iter or n_iter != k:
                continue  # the peer dropped an atom or stopped early
            compared += 1
            support = set(np.flatnonzero(Gamma[:, i]))
            fit = np.linalg.lstsq(D[:, active], X[:, i], rcond=None)[0]
            err_fit = np.max(np.abs(Gamma[active, i] - fit)) / np.max(np.abs(fit))
            mu_peer = [alphas[j] / np.linalg.norm(X[:, i] - D @ coefs[:, j]) for j in range(k)]
            err_mu = np.max(np.abs(Mu[:, i] - mu_peer) / np.abs(mu_peer))
            if support != set(active) or err_fit > TOL or err_mu > TOL:
                failures += 1
                print(f"signal {i} (m={m}, p={p}, k={k}): same atoms {support == set(active)}, "
                      f"fit {err_fit:.2e}, Mu {err_mu:.2e}")
    print(f"compared {compared} signals with scikit-learn's LARS")
    if compared < 100:
        print("too few signals compared")
        return 1
    print(f"{compared - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

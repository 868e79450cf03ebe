// Small problems for the solver tests: a dictionary and signals, with DtX
// and G formed here in plain loops, and a call of the core through the
// stand-in host.
#ifndef VEMO_TEST_PROBLEM_H
#define VEMO_TEST_PROBLEM_H

#include <cmath>
#include <random>
#include <vector>

#include "vemocore.h"

struct Problem {
    int m, p, n;
    std::vector<double> D, X, DtX, G; // column-major
};

// DtX = D'*X and G = D'*D.
inline Problem make_problem(int m, int p, int n, std::vector<double> D, std::vector<double> X)
{
    Problem P{m, p, n, std::move(D), std::move(X), {}, {}};
    P.DtX.assign((size_t)p * n, 0.0);
    P.G.assign((size_t)p * p, 0.0);
    for (int a = 0; a < p; a++) {
        for (int i = 0; i < n; i++)
            for (int r = 0; r < m; r++) P.DtX[a + (size_t)i * p] += P.D[r + (size_t)a * m] * P.X[r + (size_t)i * m];
        for (int b = 0; b < p; b++)
            for (int r = 0; r < m; r++) P.G[a + (size_t)b * p] += P.D[r + (size_t)a * m] * P.D[r + (size_t)b * m];
    }
    return P;
}

inline std::vector<double> identity(int m)
{
    std::vector<double> I((size_t)m * m, 0.0);
    for (int i = 0; i < m; i++) I[i + (size_t)i * m] = 1.0;
    return I;
}

// Unit-norm Gaussian dictionary; signals with `s` atoms of coefficients in
// +-[1, 2] plus Gaussian noise of deviation `noise`.
inline Problem random_problem(int m, int p, int n, int s, double noise, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> N(0.0, 1.0);
    std::uniform_real_distribution<double> U(1.0, 2.0);
    std::uniform_int_distribution<int> atom(0, p - 1);
    std::vector<double> D((size_t)m * p), X((size_t)m * n, 0.0);
    for (int a = 0; a < p; a++) {
        double nrm = 0;
        for (int r = 0; r < m; r++) nrm += (D[r + (size_t)a * m] = N(rng)) * D[r + (size_t)a * m];
        for (int r = 0; r < m; r++) D[r + (size_t)a * m] /= std::sqrt(nrm);
    }
    for (int i = 0; i < n; i++) {
        for (int q = 0; q < s; q++) {
            const int a = atom(rng);
            const double g = (rng() & 1 ? 1 : -1) * U(rng);
            for (int r = 0; r < m; r++) X[r + (size_t)i * m] += g * D[r + (size_t)a * m];
        }
        for (int r = 0; r < m; r++) X[r + (size_t)i * m] += noise * N(rng);
    }
    return make_problem(m, p, n, std::move(D), std::move(X));
}

// Mu comes in filled with this (it is never a ratio of magnitudes), so a
// test sees exactly which entries the core wrote.
const double UNWRITTEN = -7.0;

struct Coded {
    std::vector<double> Gamma, Mu;
    double gamma(int a, int i, int p) const { return Gamma[a + (size_t)i * p]; }
};

inline Coded code(const Problem &P, double mut, int k, double err, int verbose = 0)
{
    Coded R{std::vector<double>((size_t)P.p * P.n, -99.0),
            std::vector<double>((size_t)(k > 0 ? k : 0) * P.n, UNWRITTEN)};
    vemocore(R.Gamma.data(), R.Mu.data(), P.D.data(), P.X.data(), P.DtX.data(), P.G.data(),
             mut, k, err, verbose, P.m, P.p, P.n);
    return R;
}

#endif

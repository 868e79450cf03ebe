// The solver on hand-worked fixtures, on random problems against a
// reference written straight from the algorithm's definition, and through
// its host calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "problem.h"
#include "standin.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double tol = 1e-14;

// ---- hand-worked fixtures ---------------------------------------------

// D = I: the correlations are the signal's entries and every atom is
// orthogonal to the others, so the path is known in closed form.  For
// x = (3, -1, 2, 0.5) the atoms enter in the order 0, 2, 1, 3; after j
// steps the active coefficients are x minus the next magnitude (soft
// thresholding), and the step that fills the set goes to x itself.
//   start of step 0: r = x,              C = 3, |r|^2 = 14.25
//   start of step 1: r = (2, -1, 2, .5), C = 2, |r|^2 = 9.25
//   start of step 2: r = (1, -1, 1, .5), C = 1, |r|^2 = 3.25
//   start of step 3: r = (.5,-.5,.5,.5), C = .5, |r|^2 = 1
struct Orthonormal : testing::Test {
    Problem P = make_problem(4, 4, 1, identity(4), {3, -1, 2, 0.5});
    const double mu[4] = {3 / std::sqrt(14.25), 2 / std::sqrt(9.25), 1 / std::sqrt(3.25), 0.5};
};

TEST_F(Orthonormal, PathAndStops)
{
    const struct {
        const char *what;
        double mut, err;
        int k;
        std::vector<double> gamma;
        int written; // Mu rows written
    } cases[] = {
        {"k = 1: the selected atom's correlation", 0, 0, 1, {3, 0, 0, 0}, 1},
        {"k = 2: least-squares fit on atoms 0, 2", 0, 0, 2, {3, 0, 2, 0}, 2},
        {"k = 3", 0, 0, 3, {3, -1, 2, 0}, 3},
        {"k = 4: the signal itself", 0, 0, 4, {3, -1, 2, 0.5}, 4},
        {"mut stops step 2 (C/|r| = 0.555 < 0.6)", 0.6, 0, 4, {2, 0, 1, 0}, 3},
        {"err stops step 2 (|r| = 1.80 < 2)", 0, 2, 4, {2, 0, 1, 0}, 3},
        {"err = inf stops step 0", 0, inf, 4, {0, 0, 0, 0}, 1},
        {"mut above every ratio stops step 0", 1, 0, 4, {0, 0, 0, 0}, 1},
        {"mut equal to the ratio does not stop", 3 / std::sqrt(14.25), 0, 1, {3, 0, 0, 0}, 1},
        {"err equal to |r| does not stop", 0, std::sqrt(14.25), 1, {3, 0, 0, 0}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Coded R = code(P, c.mut, c.k, c.err);
        for (int a = 0; a < 4; a++) EXPECT_NEAR(R.Gamma[a], c.gamma[a], tol) << "atom " << a;
        for (int j = 0; j < c.k; j++) {
            if (j < c.written) {
                EXPECT_NEAR(R.Mu[j], mu[j], tol) << "row " << j;
            } else {
                EXPECT_EQ(R.Mu[j], UNWRITTEN) << "row " << j;
            }
        }
    }
}

TEST(Core, SingleStepGivesTheCorrelationBitForBit)
{
    const Problem P = random_problem(8, 12, 5, 2, 0.1, 7);
    const Coded R = code(P, 0, 1, 0);
    for (int i = 0; i < P.n; i++) {
        int best = 0;
        for (int a = 1; a < P.p; a++)
            if (std::fabs(P.DtX[a + i * P.p]) > std::fabs(P.DtX[best + i * P.p])) best = a;
        for (int a = 0; a < P.p; a++)
            EXPECT_EQ(R.gamma(a, i, P.p), a == best ? P.DtX[a + i * P.p] : 0.0);
    }
}

TEST(Core, EqualCorrelationsGoToTheLowerAtom)
{
    const Problem P = make_problem(3, 3, 1, identity(3), {1, -2, 2});
    const Coded R = code(P, 0, 1, 0);
    EXPECT_EQ(R.Gamma, (std::vector<double>{0, -2, 0}));
}

// Atoms 0 and 1 are the same unit vector e1, atom 2 is e2; x = (1, 0.5).
// Step 0 takes atom 0 (the tie with atom 1 goes to the lower index) and
// moves to 0.5, where atom 2's correlation catches up; step 1 then selects
// atom 1 (tie with atom 2), v = G(0, 1) = 1 and the dependence test stops.
TEST(Core, DependentAtomStopsAtStepOne)
{
    const Problem P = make_problem(2, 3, 1, {1, 0, 1, 0, 0, 1}, {1, 0.5});
    const Coded R = code(P, 0, 3, 0);
    EXPECT_EQ(R.Gamma, (std::vector<double>{0.5, 0, 0}));
    EXPECT_NEAR(R.Mu[0], 1 / std::sqrt(1.25), tol);
    EXPECT_NEAR(R.Mu[1], 0.5 / std::sqrt(0.5), tol);
    EXPECT_EQ(R.Mu[2], UNWRITTEN);
}

// x = atom 1 exactly: step 0 reaches it, the residual is zero, and step 1
// measures 0/0.  err > 0 stops there; with no threshold the steps go on
// with zero step lengths and the coefficients stay put.
TEST(Core, ZeroResidualAndZeroSignal)
{
    const struct {
        const char *what;
        std::vector<double> x;
        double err;
        std::vector<double> gamma;
        std::vector<bool> nan_rows; // Mu rows that are NaN; the others UNWRITTEN
        double mu0;
    } cases[] = {
        {"signal equal to an atom, err > 0", {0, 1, 0}, 0.1, {0, 1, 0}, {false, true, false}, 1},
        {"signal equal to an atom, err = 0", {0, 1, 0}, 0, {0, 1, 0}, {false, true, true}, 1},
        {"zero signal, err > 0", {0, 0, 0}, 0.1, {0, 0, 0}, {true, false, false}, 0},
        {"zero signal, err = 0", {0, 0, 0}, 0, {0, 0, 0}, {true, true, true}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Problem P = make_problem(3, 3, 1, identity(3), c.x);
        const Coded R = code(P, 0, 3, c.err);
        EXPECT_EQ(R.Gamma, c.gamma);
        if (!c.nan_rows[0]) {
            EXPECT_EQ(R.Mu[0], c.mu0);
        }
        for (int j = 0; j < 3; j++) {
            if (c.nan_rows[(size_t)j]) {
                EXPECT_TRUE(std::isnan(R.Mu[(size_t)j])) << j;
            } else if (j > 0) {
                EXPECT_EQ(R.Mu[(size_t)j], UNWRITTEN) << j;
            }
        }
    }
}

// The active set never outgrows p atoms or m dimensions, also when atoms
// of norm other than 1 keep the dependence test from firing.
TEST(Core, ActiveSetStaysWithinAtomsAndDimensions)
{
    {
        SCOPED_TRACE("k > p, unit atoms: stops at step p");
        const Problem P = make_problem(2, 2, 1, identity(2), {3, 1});
        const Coded R = code(P, 0, 5, 0);
        EXPECT_NEAR(R.Gamma[0], 3, tol);
        EXPECT_NEAR(R.Gamma[1], 1, tol);
        EXPECT_NE(R.Mu[2], UNWRITTEN); // step p begins ...
        EXPECT_EQ(R.Mu[3], UNWRITTEN); // ... and is the last
    }
    {
        SCOPED_TRACE("k > p, atoms of norm sqrt(1/2): v'v = 1/4 at step p");
        const double h = std::sqrt(0.5);
        const Problem P = make_problem(2, 2, 1, {h, 0, 0, h}, {3, 1});
        const Coded R = code(P, 0, 4, 0);
        EXPECT_NE(R.Mu[2], UNWRITTEN);
        EXPECT_EQ(R.Mu[3], UNWRITTEN);
    }
    {
        // m = 1, atoms 1 and 0.5: step 0 fits x = 2 exactly; step 1 finds
        // v = 0.5, which the dependence test lets through, and must stop.
        SCOPED_TRACE("k > m");
        const Problem P = make_problem(1, 2, 1, {1, 0.5}, {2});
        const Coded R = code(P, 0, 3, 0);
        EXPECT_EQ(R.Gamma, (std::vector<double>{2, 0}));
        EXPECT_EQ(R.Mu[0], 1.0);
        EXPECT_TRUE(std::isnan(R.Mu[1]));
        EXPECT_EQ(R.Mu[2], UNWRITTEN);
    }
}

TEST(Core, EmptySizes)
{
    {
        SCOPED_TRACE("m = 0: |r| = 0, step 0 only");
        Problem P{0, 2, 2, {}, {}, {2, -3, 0, 0}, {1, 0, 0, 1}};
        const Coded R = code(P, 0, 2, 0);
        EXPECT_EQ(R.Gamma, (std::vector<double>{0, 0, 0, 0}));
        EXPECT_EQ(R.Mu[0], inf);
        EXPECT_TRUE(std::isnan(R.Mu[2]));
        EXPECT_EQ(R.Mu[1], UNWRITTEN);
        EXPECT_EQ(R.Mu[3], UNWRITTEN);
    }
    {
        SCOPED_TRACE("p = 0, k = 2: no step begins");
        Problem P{2, 0, 2, {}, {1, 2, 3, 4}, {}, {}};
        const Coded R = code(P, 0, 2, 0);
        EXPECT_EQ(R.Mu, std::vector<double>(4, UNWRITTEN));
    }
    {
        SCOPED_TRACE("k = 0: every column zero");
        const Problem P = random_problem(3, 4, 2, 1, 0.0, 1);
        EXPECT_EQ(code(P, 0, 0, 0).Gamma, std::vector<double>(8, 0.0));
    }
    {
        SCOPED_TRACE("n = 0: nothing written");
        Problem P = random_problem(3, 4, 1, 1, 0.0, 1);
        P.n = 0;
        double Gamma = 5, Mu = 5;
        vemocore(&Gamma, &Mu, P.D.data(), P.X.data(), P.DtX.data(), P.G.data(), 0, 2, 0, 1, 3, 4, 0);
        EXPECT_EQ(Gamma, 5.0);
        EXPECT_EQ(Mu, 5.0);
    }
}

// ---- random problems against a reference ------------------------------

// Least-angle regression from its definition, in long double: correlations
// D'*r from the residual itself, the direction from G_AA w = s by Gaussian
// elimination, breakpoints by brute force.  It checks at every step that the
// active atoms' correlations all have magnitude C.
struct Reference {
    std::vector<double> gamma, mu;
    std::vector<int> active;
};

Reference reference_lars(const Problem &P, int i, int k)
{
    const int m = P.m, p = P.p;
    const double *x = &P.X[(size_t)i * m];
    std::vector<long double> gamma((size_t)p, 0), c((size_t)p), r((size_t)m);
    Reference out;
    std::vector<int> &A = out.active;
    for (int j = 0; j < k; j++) {
        for (int q = 0; q < m; q++) {
            r[q] = x[q];
            for (int a = 0; a < p; a++) r[q] -= P.D[q + (size_t)a * m] * gamma[a];
        }
        long double rn = 0, C = -1;
        for (int q = 0; q < m; q++) rn += r[q] * r[q];
        rn = std::sqrt(rn);
        int atom = -1;
        for (int a = 0; a < p; a++) {
            c[a] = 0;
            for (int q = 0; q < m; q++) c[a] += P.D[q + (size_t)a * m] * r[q];
            if (std::find(A.begin(), A.end(), a) == A.end() && std::fabs(c[a]) > C) C = std::fabs(c[a]), atom = a;
        }
        out.mu.push_back((double)(C / rn));
        for (int a : A) EXPECT_NEAR((double)std::fabs(c[a]), (double)C, 1e-9 * (double)C) << "step " << j;
        A.push_back(atom);
        const int s = (int)A.size();
        // Solve G_AA w = sign(c_A), then scale to the equiangular direction.
        std::vector<long double> M((size_t)s * (s + 1));
        for (int u = 0; u < s; u++) {
            for (int v = 0; v < s; v++) M[u * (s + 1) + v] = P.G[A[u] + (size_t)A[v] * p];
            M[u * (s + 1) + s] = c[A[u]] >= 0 ? 1 : -1;
        }
        for (int u = 0; u < s; u++)
            for (int w = u + 1; w < s; w++) {
                const long double f = M[w * (s + 1) + u] / M[u * (s + 1) + u];
                for (int v = u; v <= s; v++) M[w * (s + 1) + v] -= f * M[u * (s + 1) + v];
            }
        std::vector<long double> w((size_t)s);
        for (int u = s - 1; u >= 0; u--) {
            long double t = M[u * (s + 1) + s];
            for (int v = u + 1; v < s; v++) t -= M[u * (s + 1) + v] * w[v];
            w[u] = t / M[u * (s + 1) + u];
        }
        long double sw = 0;
        for (int u = 0; u < s; u++) sw += (c[A[u]] >= 0 ? 1 : -1) * w[u];
        const long double AA = 1 / std::sqrt(sw);
        long double gam = C / AA;
        if (s < k)
            for (int l = 0; l < p; l++) {
                if (std::find(A.begin(), A.end(), l) != A.end()) continue;
                long double al = 0;
                for (int u = 0; u < s; u++) al += P.G[l + (size_t)A[u] * p] * AA * w[u];
                for (long double q : {(C - c[l]) / (AA - al), (C + c[l]) / (AA + al)})
                    if (q > 0 && q < gam) gam = q;
            }
        for (int u = 0; u < s; u++) gamma[A[u]] += gam * AA * w[u];
    }
    for (long double g : gamma) out.gamma.push_back((double)g);
    return out;
}

TEST(Core, RandomProblemsFollowTheReferencePath)
{
    const int k = 6;
    const Problem P = random_problem(16, 40, 25, 3, 0.01, 2024);
    const Coded R = code(P, 0, k, 0);
    for (int i = 0; i < P.n; i++) {
        SCOPED_TRACE(i);
        const Reference ref = reference_lars(P, i, k);
        double scale = 0;
        for (double g : ref.gamma) scale = std::max(scale, std::fabs(g));
        for (int a = 0; a < P.p; a++) EXPECT_NEAR(R.gamma(a, i, P.p), ref.gamma[a], 1e-9 * scale);
        for (int j = 0; j < k; j++) EXPECT_NEAR(R.Mu[j + (size_t)i * k], ref.mu[j], 1e-9);
        std::set<int> support;
        for (int a = 0; a < P.p; a++)
            if (R.gamma(a, i, P.p) != 0) support.insert(a);
        EXPECT_EQ(support, std::set<int>(ref.active.begin(), ref.active.end()));
    }
}

TEST(Core, FullSetEndsAtTheLeastSquaresFit)
{
    const int k = 5;
    const Problem P = random_problem(20, 30, 20, 4, 0.05, 99);
    const Coded R = code(P, 0, k, 0);
    for (int i = 0; i < P.n; i++) {
        std::vector<double> r(&P.X[(size_t)i * P.m], &P.X[(size_t)(i + 1) * P.m]);
        double xn = 0;
        for (double e : r) xn += e * e;
        int active = 0;
        for (int a = 0; a < P.p; a++)
            for (int q = 0; q < P.m; q++) r[q] -= P.D[q + (size_t)a * P.m] * R.gamma(a, i, P.p);
        for (int a = 0; a < P.p; a++) {
            if (R.gamma(a, i, P.p) == 0) continue;
            active++;
            double ca = 0;
            for (int q = 0; q < P.m; q++) ca += P.D[q + (size_t)a * P.m] * r[q];
            EXPECT_NEAR(ca, 0, 1e-12 * std::sqrt(xn)) << "signal " << i << " atom " << a;
        }
        EXPECT_EQ(active, k) << "signal " << i;
    }
}

TEST(Core, BatchEqualsEachSignalAlone)
{
    const int k = 4;
    const Problem P = random_problem(10, 20, 12, 3, 0.05, 5);
    const Coded all = code(P, 0.05, k, 0.02);
    for (int i = 0; i < P.n; i++) {
        Problem one = P;
        one.n = 1;
        one.X.assign(&P.X[(size_t)i * P.m], &P.X[(size_t)(i + 1) * P.m]);
        one.DtX.assign(&P.DtX[(size_t)i * P.p], &P.DtX[(size_t)(i + 1) * P.p]);
        const Coded alone = code(one, 0.05, k, 0.02);
        EXPECT_EQ(alone.Gamma, std::vector<double>(&all.Gamma[(size_t)i * P.p], &all.Gamma[(size_t)(i + 1) * P.p]));
        for (int j = 0; j < k; j++) {
            const double a = alone.Mu[(size_t)j], b = all.Mu[j + (size_t)i * k];
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << i << ", " << j;
        }
    }
}

// ---- host calls -------------------------------------------------------

TEST(Core, WorkBuffersComeOnceInOrderAndGoBackInOrder)
{
    const int m = 5, p = 7, k = 3;
    const Problem P = random_problem(m, p, 4, 2, 0.1, 3);
    host_reset();
    code(P, 0, k, 0, 0);
    const size_t d = sizeof(double), i4 = sizeof(int);
    const std::vector<size_t> sizes = {p * d, m * d, p * d, m * d, k * i4, p * i4, p * d, p * d, p * d, p * d,
                                       p * d, p * d, m * d, p * d, k * d, k * k * d, k * d, k * d, m * m * d, p * p * d};
    std::vector<const void *> work;
    for (int e = 0; e < 20; e++) {
        ASSERT_EQ(host_event_at(e)->kind, HOST_MALLOC);
        EXPECT_EQ(host_event_at(e)->size, sizes[(size_t)e]) << "buffer " << e;
        work.push_back(host_event_at(e)->addr);
    }
    // Then only the solves' temporaries, each freed before the next solve's
    // second one is taken, and the work buffers' frees at the very end.
    const int end = host_event_count();
    ASSERT_GE(end, 40);
    std::set<const void *> live;
    for (int e = 20; e < end - 20; e++) {
        const host_event *ev = host_event_at(e);
        ASSERT_TRUE(ev->kind == HOST_MALLOC || ev->kind == HOST_FREE) << e;
        if (ev->kind == HOST_MALLOC) live.insert(ev->addr);
        else EXPECT_EQ(live.erase(ev->addr), 1u);
        EXPECT_LE(live.size(), 2u);
    }
    EXPECT_TRUE(live.empty());
    for (int e = 0; e < 20; e++) {
        EXPECT_EQ(host_event_at(end - 20 + e)->kind, HOST_FREE);
        EXPECT_EQ(host_event_at(end - 20 + e)->addr, work[(size_t)e]) << "buffer " << e;
    }
    EXPECT_EQ(host_live_blocks(), 0u);
    EXPECT_STREQ(host_printed(), "");
}

} // namespace

// Bad data and degenerate sizes through the module: NaN and Inf in each
// data input, NaN thresholds, k far beyond p and m, and empty dimensions.
// Every call returns outputs of the documented shapes and frees what it took.
//
// Most cases code two signals over D = I (4 x 4), where the path is known in
// closed form: x = [3 -1 2 0.5] takes atoms 0, 2, 1, 3 and
// x2 = [-0.25 1 -2 0.5] takes atoms 2, 1, 3, 0; each step moves the active
// coefficients until the largest inactive |correlation| ties them, and the
// k-th step reaches the least-squares fit.  The residual norms at the start
// of the four steps are sqrt(14.25), sqrt(9.25), sqrt(3.25), 1 for x and
// sqrt(5.3125), sqrt(2.3125), sqrt(0.8125), 0.5 for x2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gateway_call.h"
#include "problem.h"
#include "standin.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double ANY = -12345.0; // an expected entry left unconstrained

const std::vector<double> x = {3, -1, 2, 0.5}, x2 = {-0.25, 1, -2, 0.5};
// Mu of the four steps of x and of x2.
const std::vector<double> mu_x = {3 / std::sqrt(14.25), 2 / std::sqrt(9.25), 1 / std::sqrt(3.25), 0.5};
const std::vector<double> mu_x2 = {2 / std::sqrt(5.3125), 1 / std::sqrt(2.3125), 0.5 / std::sqrt(0.8125), 0.5};
// mut = 0.6 stops both signals at step 2 (Mu there is 0.5547 for both).
const std::vector<double> mu_x_mut = {mu_x[0], mu_x[1], mu_x[2]}, mu_x2_mut = {mu_x2[0], mu_x2[1], mu_x2[2]};
const std::vector<double> gamma_x_mut = {2, 0, 1, 0}, gamma_x2_mut = {0, 0.5, -1.5, 0};
const std::vector<double> zero4 = {0, 0, 0, 0}, any4 = {ANY, ANY, ANY, ANY};

// D = I, X = [x x2], DtX = X, G = I.
Problem identity_pair() { return make_problem(4, 4, 2, identity(4), {3, -1, 2, 0.5, -0.25, 1, -2, 0.5}); }

// P with one element of one input replaced; DtX and G are not re-formed.
Problem with(Problem P, std::vector<double> Problem::*input, size_t i, double v)
{
    (P.*input)[i] = v;
    return P;
}

std::vector<double> concat(std::initializer_list<std::vector<double>> parts)
{
    std::vector<double> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// D = [e1 e2 (e1+e2)/sqrt(2)], x = [2 1]: atom 2 enters, then atom 0 at
// gamma2 = sqrt(2) - 1, and the second step reaches the fit [1 0 sqrt(2)]
// because the two atoms span the plane.  Step 2 would add a third atom in
// two dimensions, so it ends the signal.
Problem plane()
{
    const double s = 1 / std::sqrt(2.0);
    return make_problem(2, 3, 1, {1, 0, 0, 1, s, s}, {2, 1});
}

struct Edge {
    const char *name;
    Problem P;
    double mut, k, err;
    std::vector<double> gamma;           // p x n
    std::vector<std::vector<double>> mu; // leading rows of each column; the rest are 0
};

const Edge edges[] = {
    // NaN in X makes the residual norm and Mu NaN and both ratio tests
    // never fire; the coefficients still form from DtX and G.
    {"NaN in X, mut would stop", with(identity_pair(), &Problem::X, 1, nan), 0.6, 4, 0,
     concat({x, gamma_x2_mut}), {{nan, nan, nan, nan}, mu_x2_mut}},
    {"NaN in X, err would stop", with(identity_pair(), &Problem::X, 1, nan), 0, 4, 1e9,
     concat({x, zero4}), {{nan, nan, nan, nan}, {mu_x2[0]}}},
    // Inf in X: the residual norm is Inf, so Mu is 0 and any mut > 0 stops.
    {"Inf in X, mut 0.6", with(identity_pair(), &Problem::X, 1, inf), 0.6, 4, 0,
     concat({zero4, gamma_x2_mut}), {{0}, mu_x2_mut}},
    {"Inf in X, mut 0", with(identity_pair(), &Problem::X, 1, inf), 0, 4, 0,
     concat({x, x2}), {zero4, mu_x2}},
    // NaN in atom 0 of D: x selects it first, so its residual is NaN from
    // step 1 on; x2 selects it only at its last step.
    {"NaN in D", with(identity_pair(), &Problem::D, 0, nan), 0.6, 4, 0,
     concat({x, gamma_x2_mut}), {{mu_x[0], nan, nan, nan}, mu_x2_mut}},
    // Inf in atom 0 of D: x's residual norm is Inf after step 0, Mu is 0 and
    // mut = 0.1 stops it with gamma0 = 1 (where |c0| meets |c2| = 2).
    {"Inf in D", with(identity_pair(), &Problem::D, 0, inf), 0.1, 4, 0,
     concat({{1, 0, 0, 0}, x2}), {{mu_x[0], 0}, mu_x2}},
    // NaN or Inf in the correlations of x: whatever x gets, x2 is untouched.
    {"NaN in DtX", with(identity_pair(), &Problem::DtX, 0, nan), 0, 4, 0,
     concat({any4, x2}), {any4, mu_x2}},
    {"Inf in DtX", with(identity_pair(), &Problem::DtX, 2, inf), 0, 4, 0,
     concat({any4, x2}), {any4, mu_x2}},
    {"-Inf in DtX", with(identity_pair(), &Problem::DtX, 4, -inf), 0, 4, 0,
     concat({x, any4}), {mu_x, any4}},
    // NaN or Inf in G reaches every signal.
    {"NaN in G", with(identity_pair(), &Problem::G, 5, nan), 0, 4, 0,
     concat({any4, any4}), {any4, any4}},
    {"Inf in G", with(identity_pair(), &Problem::G, 1, inf), 0, 4, 0,
     concat({any4, any4}), {any4, any4}},
    // NaN thresholds never stop a signal; the other threshold still does.
    {"NaN mut", identity_pair(), nan, 4, 0, concat({x, x2}), {mu_x, mu_x2}},
    {"NaN err", identity_pair(), 0.6, 4, nan, concat({gamma_x_mut, gamma_x2_mut}), {mu_x_mut, mu_x2_mut}},
    {"NaN mut and err", identity_pair(), nan, 4, nan, concat({x, x2}), {mu_x, mu_x2}},
    // k far beyond p = m = 4: the fourth step reaches the fit, step 4 is
    // begun (its Mu is a ratio of rounding residues) and ends the signal.
    {"k much larger than p and m", identity_pair(), 0, 1000, 0, concat({x, x2}),
     {concat({mu_x, {ANY}}), concat({mu_x2, {ANY}})}},
    // k far beyond m = 2 < p = 3: no step after step 2.
    {"k much larger than m", plane(), 0, 50, 0, {1, 0, std::sqrt(2.0)},
     {{3 / std::sqrt(10.0), (1 + 1 / std::sqrt(2.0)) / std::sqrt(2 + std::sqrt(2.0)), ANY}}},
    {"n = 0", make_problem(4, 4, 0, identity(4), {}), 0, 3, 0, {}, {}},
    // m = 0: step 0 records C / 0 (Inf, or NaN when C = 0) and ends the signal.
    {"m = 0", Problem{0, 3, 2, {}, {}, {1, -2, 0, 0, 0, 0}, std::vector<double>(9, 0.0)}, 0, 2, 0,
     std::vector<double>(6, 0.0), {{inf}, {nan}}},
    // p = 0: no step begins.
    {"p = 0", Problem{4, 0, 2, {}, concat({x, x2}), {}, {}}, 0, 3, 0, {}, {{}, {}}},
    {"m = 0 and p = 0", Problem{0, 0, 2, {}, {}, {}, {}}, 0.5, 2, 1, {}, {{}, {}}},
};

void expect_entry(double got, double want, const std::string &where)
{
    if (want == ANY) return;
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << where << ": " << got;
    } else if (std::isinf(want)) {
        EXPECT_EQ(got, want) << where;
    } else {
        EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << where;
    }
}

TEST(Edges, BadDataAndDegenerateSizes)
{
    for (const Edge &e : edges) {
        SCOPED_TRACE(e.name);
        const Problem &P = e.P;
        const int k = (int)e.k;
        Call c(P, e.mut, e.k, e.err, 0);
        ASSERT_EQ(c.run(), 0) << host_error_id() << ": " << host_error_message();
        EXPECT_EQ(host_live_blocks(), 0u);
        EXPECT_STREQ(host_printed(), "");
        const mxArray *Gamma = c.out[0], *Mu = c.out[1];
        ASSERT_EQ(mxGetM(Gamma), (size_t)P.p);
        ASSERT_EQ(mxGetN(Gamma), (size_t)P.n);
        ASSERT_EQ(mxGetM(Mu), (size_t)k);
        ASSERT_EQ(mxGetN(Mu), (size_t)P.n);

        ASSERT_EQ(e.gamma.size(), (size_t)P.p * P.n);
        for (size_t i = 0; i < e.gamma.size(); i++)
            expect_entry(mxGetPr(Gamma)[i], e.gamma[i], "Gamma[" + std::to_string(i) + "]");
        ASSERT_EQ(e.mu.size(), (size_t)P.n);
        for (int i = 0; i < P.n; i++) {
            const double *col = mxGetPr(Mu) + (size_t)i * k;
            for (int j = 0; j < k; j++) {
                const double want = (size_t)j < e.mu[(size_t)i].size() ? e.mu[(size_t)i][(size_t)j] : 0.0;
                expect_entry(col[j], want, "Mu(" + std::to_string(j) + ", " + std::to_string(i) + ")");
            }
            // Never more coefficients than atoms the set can hold.
            int nonzero = 0;
            for (int a = 0; a < P.p; a++) nonzero += mxGetPr(Gamma)[a + (size_t)i * P.p] != 0;
            EXPECT_LE(nonzero, std::min(k, std::min(P.p, P.m))) << "signal " << i;
        }
    }
}

} // namespace

// Vector, matrix, index-set, conversion and solve helpers, checked against
// values worked out by hand and against what the linked CBLAS/LAPACK must do
// at its edges.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "standin.h"
#include "vemoutils.h"

namespace {

// Entries a helper must not read are set to NaN here, and outputs are pre-filled with values such
// as 42, -1 or 7, so a stray read or write shows up in the compared result.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Copies the object representation, so values can be told apart where == cannot: 0.0 == -0.0 holds
// although the sign bit differs, and a NaN never equals itself. memcpy avoids the aliasing rules a
// pointer cast would break.
uint64_t bits(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// Same double bit for bit (NaN equal to NaN of the same payload).
#define EXPECT_BITS(a, b) EXPECT_EQ(bits(a), bits(b)) << (a) << " vs " << (b)

// 42 occurs in none of the inputs, and scaling by 2 would turn it into 84, so an untouched cell
// can be recognised.
std::vector<double> sentinel(int n) { return std::vector<double>((size_t)n, 42.0); }

// ---- loops ------------------------------------------------------------

TEST(Loops, NonPositiveLengthsTouchNothing)
{
    const double x[3] = {1, 2, 3};
    const int idx[3] = {0, 1, 2};
    for (int n : {0, -5}) {
        SCOPED_TRACE(n);
        auto z = sentinel(8);
        mroww(z.data(), 1, 2, x, n);
        zeros(z.data(), n);
        vadd(z.data(), 1.0, x, 1.0, x, n);
        vindexr(z.data(), x, idx, n);
        vindexw(z.data(), x, idx, n);
        vsign(z.data(), x, n);
        vscalec(z.data(), x, 2.0, n);
        vscale(z.data(), 2.0, n);
        // The column helpers take no count; the leading dimension is the number of entries moved,
        // so 0 is their empty case in both passes of the loop.
        mcolw(z.data(), 1, 0, x);
        mcolr(z.data(), x, 1, 0);
        mcolcopy(z.data(), 1, x, 0, 0);
        EXPECT_EQ(z, sentinel(8));
        EXPECT_BITS(vdot(x, x, n), 0.0);
        // A null pointer proves that nothing is read. The answer 0 is also what a one-element
        // vector gives, so a caller cannot detect an empty vector from the result.
        EXPECT_EQ(vindexmax(nullptr, n), 0);
    }
}

TEST(Loops, WritesLandAtColumnMajorOffsets)
{
    const double v[4] = {1, 2, 3, 4};
    // An entry at (row, col) lives at col * ld + row: row 2, column 1 with ld 3 is 1 * 3 + 2 = 5.
    // Since write is a plain function pointer, the lambdas can capture nothing and get M and v as
    // arguments.
    struct Case {
        const char *what;
        std::vector<int> offsets; // offsets written, from v[0], v[1], ...
        void (*write)(double *M, const double *v);
    } cases[] = {
        {"melementw(row 2, col 1, ld 3)", {5}, [](double *M, const double *v) { melementw(M, 2, 1, v[0], 3); }},
        {"mroww(row 1, ld 3, n 3)", {1, 4, 7}, [](double *M, const double *v) { mroww(M, 1, 3, v, 3); }},
        {"mroww(row 1, ld 3, n 1)", {1}, [](double *M, const double *v) { mroww(M, 1, 3, v, 1); }},
        {"mcolw(col 2, ld 4)", {8, 9, 10, 11}, [](double *M, const double *v) { mcolw(M, 2, 4, v); }},
        {"mcolcopy(col 2 <- col 0, ld 4)", {8, 9, 10, 11}, [](double *M, const double *v) { mcolcopy(M, 2, v, 0, 4); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto M = sentinel(16);
        c.write(M.data(), v);
        auto want = sentinel(16);
        // v[i] must land at offsets[i], which checks order as well as place; the rest of the 16
        // cells must still hold 42.
        for (size_t i = 0; i < c.offsets.size(); i++) want[(size_t)c.offsets[i]] = v[i];
        EXPECT_EQ(M, want);
    }
}

TEST(Loops, CopiesKeepSignedZeroAndNaN)
{
    const double x[3] = {-0.0, nan, inf};
    const int idx[3] = {0, 1, 2};
    double gathered[3], scattered[3], M[6], col[3];
    vindexr(gathered, x, idx, 3);
    vindexw(scattered, x, idx, 3);
    mcolw(M, 1, 3, x);
    mcolr(col, M, 1, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_BITS(gathered[i], x[i]);
        EXPECT_BITS(scattered[i], x[i]);
        // Column 1 with ld 3 starts at offset 3. M[0] to M[2] are never set, so they must not be
        // compared.
        EXPECT_BITS(M[3 + i], x[i]);
        EXPECT_BITS(col[i], x[i]);
    }
}

TEST(Loops, ZerosStorePositiveZero)
{
    // Clearing by multiplying with 0 would fail on all three: -0.0 keeps its sign, and NaN and
    // -inf both give NaN.
    double v[3] = {-0.0, nan, -inf};
    zeros(v, 3);
    for (double e : v) EXPECT_BITS(e, 0.0);
}

// On the x87 (FLT_EVAL_METHOD 2, the 32-bit Linux build) the products and
// their sum stay in extended precision until z[i] is stored; elsewhere each
// is rounded to double.  No build fuses a product into the sum.
TEST(Loops, VaddRoundsEachProductAndNeverFuses)
{
    const bool x87 = FLT_EVAL_METHOD == 2;
    struct Case {
        double e;          // b = 1 + 2^-e, y = 1 - 2^-e, x = -1
        double want;       // z = x + b*y
    } cases[] = {
        // b*y = 1 - 2^-54 exactly: 1 in double, exact in the 64-bit
        // significand of the x87; fused gives -2^-54 too.
        {27, x87 ? -std::ldexp(1.0, -54) : 0.0},
        // b*y = 1 - 2^-80 rounds to 1 in double and in extended precision;
        // only a fused multiply-add keeps -2^-80.
        {40, 0.0},
    };
    for (const Case &c : cases) {
        // The product is 1 - 2^-2e. For e = 27 that is 1 - 2^-54, halfway between 1 and the next
        // double below it, 1 - 2^-53, and the tie goes to the even neighbour, 1.
        const double b = 1.0 + std::ldexp(1.0, -(int)c.e), y = 1.0 - std::ldexp(1.0, -(int)c.e);
        // Adding -1 cancels the leading 1, so z holds just what rounding left of the product.
        double x = -1.0, z;
        vadd(&z, 1.0, &x, b, &y, 1);
        EXPECT_BITS(z, c.want) << " e=" << c.e;
    }

    double x = -1.0, z;
    const double yi = inf;
    vadd(&z, 1.0, &x, 0.0, &yi, 1);
    EXPECT_TRUE(std::isnan(z)); // 0 * inf is not skipped
}

TEST(Loops, VaddInPlace)
{
    double z[3] = {1, 2, 3};
    const double y[3] = {10, 20, 30};
    // The output may be exactly the first or the second input. First 1 + 0.5 * 10 = 6; the second
    // call then starts from that result, 2 * 1 - 6 = -4.
    vadd(z, 1.0, z, 0.5, y, 3); // z = z + g*y
    EXPECT_EQ(std::vector<double>(z, z + 3), (std::vector<double>{6, 12, 18}));
    const double x[3] = {1, 1, 1};
    vadd(z, 2.0, x, -1.0, z, 3); // z = a*x + b*z
    EXPECT_EQ(std::vector<double>(z, z + 3), (std::vector<double>{-4, -10, -16}));
}

TEST(Loops, GatherAndScatter)
{
    const double x[3] = {5, 6, 7};
    // Gathering sets y[i] = x[idx[i]], so a repeated index simply reads the same entry twice.
    const int idx[3] = {2, 2, 0};
    double y[3];
    vindexr(y, x, idx, 3);
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{7, 7, 5}));

    // Scattering sets s[idx[i]] = x[i]. Both writes hit s[1], and the later one wins: 5 is
    // replaced by 6. Slots not named keep their values.
    const int twice[2] = {1, 1};
    double s[3] = {-1, -2, -3};
    vindexw(s, x, twice, 2);
    EXPECT_EQ(std::vector<double>(s, s + 3), (std::vector<double>{-1, 6, -3}));
}

TEST(Loops, Signs)
{
    // The expected signs are those of the test x >= 0: both zeros count as positive, and NaN fails
    // the comparison and gives -1. The smallest negative denormal must not be treated as zero.
    const double x[] = {0.0, -0.0, inf, 2.5, -inf, -std::numeric_limits<double>::denorm_min(), nan};
    const double want[] = {1, 1, 1, 1, -1, -1, -1};
    double s[7];
    vsign(s, x, 7);
    for (int i = 0; i < 7; i++) EXPECT_BITS(s[i], want[i]) << " at " << i;
}

TEST(Loops, DminTakesSecondOnTiesAndNaN)
{
    const double x = 3.25;
    // The results match a < b ? a : b, so argument order matters: a NaN in first place is dropped,
    // while one in second place is returned.
    const struct { double a, b, want; } cases[] = {
        {1, 2, 1}, {2, 1, 1}, {0.0, -0.0, -0.0}, {-0.0, 0.0, 0.0},
        {nan, 1, 1}, {1, nan, nan}, {inf, x, x}, {inf, nan, nan}, {inf, inf, inf},
    };
    for (const auto &c : cases) EXPECT_BITS(dmin(c.a, c.b), c.want) << c.a << ", " << c.b;
}

// ---- index sets -------------------------------------------------------

TEST(IndexSets, Complement)
{
    // The output is ascending whatever the order of the set. Its length is n less the distinct
    // entries inside 0..n-1, not n - nset: {2, 2, 2} with n = 4 leaves three indices, not one. A
    // caller sizing or reading out must allow for that.
    const struct {
        const char *what;
        int n;
        std::vector<int> set;
        int nset;
        std::vector<int> want; // out, the untouched tail included (-1)
    } cases[] = {
        {"set {4, 1}", 6, {4, 1}, 2, {0, 2, 3, 5, -1, -1}},
        {"empty set: identity", 4, {9, 9}, 0, {0, 1, 2, 3}},
        {"negative count: identity", 3, {0, 1}, -2, {0, 1, 2}},
        {"duplicates excluded once", 4, {2, 2, 2}, 3, {0, 1, 3, -1}},
        {"outside entries exclude nothing", 3, {-1, 7, 1}, 3, {0, 2, -1}},
        {"covering set, any order: nothing written", 3, {2, 0, 1}, 3, {-1, -1, -1}},
        {"n = 0: nothing written", 0, {0}, 1, {-1, -1}},
        {"n < 0: nothing written", -3, {0}, 0, {-1, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> out(c.want.size(), -1);
        index_set_complement(out.data(), c.n, c.set.data(), c.nset);
        EXPECT_EQ(out, c.want);
    }
}

TEST(IndexSets, MembershipReadsNothingForEmptySet)
{
    EXPECT_EQ(is_index_set_member(3, nullptr, 0), 0);
    EXPECT_EQ(is_index_set_member(3, nullptr, -1), 0);
    const int set[3] = {5, 3, 3};
    EXPECT_EQ(is_index_set_member(3, set, 3), 1);
    // With a count of 1 just the 5 is looked at, so the 3 behind it is not found.
    EXPECT_EQ(is_index_set_member(3, set, 1), 0);
}

// ---- conversions ------------------------------------------------------

TEST(Conversions, TruncationToInt32)
{
    // The range check applies after truncation: 2147483647.9 still fits and gives INT_MAX, while
    // 2147483648.0 does not. Everything out of range, and NaN, gives INT_MIN, which is also a
    // legitimate result; a bare C++ cast would be undefined there.
    const struct { double x; int want; } cases[] = {
        {3.9, 3}, {-0.5, 0}, {-2.7, -2}, {2147483647.9, INT_MAX},
        {-2147483648.9, INT_MIN}, {2147483648.0, INT_MIN}, {-2147483649.0, INT_MIN},
        {1e300, INT_MIN}, {inf, INT_MIN}, {-inf, INT_MIN}, {nan, INT_MIN},
    };
    for (const auto &c : cases) EXPECT_EQ(dtoi(c.x), c.want) << c.x;
}

TEST(Conversions, SecondsSplit)
{
    // The largest double below 7200 must stay at 1 h 59 min and just under 60 s, without being
    // rounded up to the next hour.
    const double below7200 = std::nextafter(7200.0, 0.0);
    // For the finite rows, 3600 * h + 60 * m + s gives t back. Negative whole minutes are not
    // carried: -120 splits into -1 min and -60 s, and -3600 into -59 min and -60 s. The row
    // 2147486399.9 exceeds INT_MAX as seconds although its hours fit an int, so t cannot be
    // converted whole first.
    const struct { double t; int h, m; double s; } cases[] = {
        {0, 0, 0, 0.0}, {59.999, 0, 0, 59.999}, {3725.5, 1, 2, 5.5},
        {86400, 24, 0, 0.0}, {below7200, 1, 59, below7200 - 7140.0},
        {-1, 0, 0, -1.0}, {-90, 0, -1, -30.0}, {-120, 0, -1, -60.0},
        {-3600, 0, -59, -60.0}, {-3601, -1, 0, -1.0},
        {2147486399.9, 596523, 59, 2147486399.9 - 2147486340.0},
        {inf, INT_MIN, INT_MIN, inf}, {nan, INT_MIN, INT_MIN, nan},
    };
    for (const auto &c : cases) {
        // None of the expected parts is 7, so an output left unwritten fails.
        int h = 7, m = 7;
        double s = 7;
        sec2hms(c.t, &h, &m, &s);
        EXPECT_EQ(h, c.h) << c.t;
        EXPECT_EQ(m, c.m) << c.t;
        EXPECT_BITS(s, c.s);
    }
}

// ---- CBLAS ------------------------------------------------------------

TEST(Blas, IndexMaxTakesFirstOfEqualMagnitudes)
{
    // -3 and 3 tie in magnitude; the lower position wins, and positions count from 0.
    const double v[4] = {2.0, -3.0, 3.0, 1.0};
    EXPECT_EQ(vindexmax(v, 4), 1);
    EXPECT_EQ(vindexmax(v, 1), 0);
}

TEST(Blas, DotAndScale)
{
    const double x[3] = {1, -2, 2};
    EXPECT_EQ(vdot(x, x, 3), 9.0);
    double y[3];
    vscalec(y, x, -0.5, 3);
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{-0.5, 1, -1}));
    EXPECT_EQ(std::vector<double>(x, x + 3), (std::vector<double>{1, -2, 2}));
    vscale(y, 4.0, 3);
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{-2, 4, -4}));
}

TEST(Blas, MatrixVectorProductReadsOnlyLeadingColumnsAndNeverY)
{
    // A is 2 x 3; its third column is garbage that cols = 2 must not read.
    const double A[6] = {1, 2, 3, 4, nan, nan};
    const double x[3] = {1, -1, nan};
    // y starts as NaN and infinity because a product that scaled the old y by 0 and added it would
    // give NaN. The expected entries are 1 * 1 - 3 * 1 = -2 and 2 * 1 - 4 * 1 = -2.
    double y[2] = {nan, inf};
    mvprod(y, A, 2, 2, x);
    EXPECT_EQ(y[0], -2.0);
    EXPECT_EQ(y[1], -2.0);

    double keep[2] = {7, 8};
    mvprod(keep, A, 2, 0, x); // no columns: y is left as it was
    EXPECT_EQ(keep[0], 7.0);
    EXPECT_EQ(keep[1], 8.0);

    testing::internal::CaptureStdout(); // the BLAS reports lda = 0 itself
    testing::internal::CaptureStderr();
    mvprod(keep, A, 0, 2, x);
    // Fetching the text also ends the capture. GoogleTest allows one capture per stream at a time,
    // so both must be closed before another test opens one.
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(keep[0], 7.0);
}

// ---- solves -----------------------------------------------------------

// L = [2 0; 1 4] in the leading block of a 5 x 5 matrix whose other entries,
// above the diagonal included, are NaN.  b = (4, 9).  By hand:
//   L  x = b  ->  x = (2, 7/4)
//   L' x = b  ->  x = (7/8, 9/4)
//   L L' x = b -> x = (25/32, 7/16)
struct Solve : testing::Test {
    double L[25];
    const double b[2] = {4, 9};
    void SetUp() override
    {
        // Column-major with ld 5 puts the second diagonal entry at 1 * 5 + 1 = 6. The entry above
        // the diagonal, L[5], stays NaN, so a solve that reads the upper triangle shows it in x.
        for (double &e : L) e = nan;
        L[0] = 2; L[1] = 1; L[6] = 4;
        // Clears what was recorded before, since one test below counts host events from index 0.
        host_reset();
    }
};

TEST_F(Solve, LowerTransposedAndCholesky)
{
    // Any nonzero trans, -1 included, selects the transposed solve. That one runs backwards: 9 / 4
    // = 2.25, then (4 - 2.25) / 2 = 0.875. The Cholesky case feeds the forward result (2, 1.75)
    // into it: 1.75 / 4 = 0.4375, then (2 - 0.4375) / 2 = 0.78125.
    const struct { int trans; bool cholesky; double x0, x1; } cases[] = {
        {0, false, 2, 1.75}, {1, false, 0.875, 2.25}, {-1, false, 0.875, 2.25},
        {0, true, 0.78125, 0.4375},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trans);
        double x[2] = {nan, nan};
        if (c.cholesky) solvecholesky(x, L, b, 2, 5);
        else solveltr(x, L, c.trans, b, 2, 5);
        EXPECT_EQ(x[0], c.x0);
        EXPECT_EQ(x[1], c.x1);
        double xb[2] = {b[0], b[1]}; // x and b the same array
        if (c.cholesky) solvecholesky(xb, L, xb, 2, 5);
        else solveltr(xb, L, c.trans, xb, 2, 5);
        EXPECT_EQ(xb[0], c.x0);
        EXPECT_EQ(xb[1], c.x1);
    }
}

TEST_F(Solve, OrderOne)
{
    const double b1 = 3;
    double x;
    solveltr(&x, L, 0, &b1, 1, 5);
    EXPECT_EQ(x, 1.5);
    solveltr(&x, L, 1, &b1, 1, 5);
    EXPECT_EQ(x, 1.5);
    // Two divisions by the same diagonal entry: 3 / 2 = 1.5, then 1.5 / 2 = 0.75.
    solvecholesky(&x, L, &b1, 1, 5);
    EXPECT_EQ(x, 0.75);
}

TEST_F(Solve, ZeroDiagonalLeavesRightHandSideBitForBit)
{
    // The zero must be noticed before any arithmetic. With pos 0 and the transposed solve, back
    // substitution would start from the NaN in the last entry and carry it into the 1/3 before it
    // reached the zero.
    const double rhs[3] = {-0.0, 1.0 / 3.0, nan};
    for (int pos = 0; pos < 3; pos++)
        for (double zero : {0.0, -0.0}) {
            double M[9] = {1, 0.5, 0.25, nan, 1, 0.5, nan, nan, 1};
            // Diagonal entries of a 3 x 3 matrix are 4 apart: 0, 4, 8.
            M[pos * 4] = zero;
            // Kinds 0 and 1 double as the trans argument; kind 2 selects the Cholesky solve.
            for (int kind = 0; kind < 3; kind++) {
                SCOPED_TRACE(testing::Message() << "pos " << pos << " zero " << zero << " kind " << kind);
                double x[3] = {7, 7, 7};
                testing::internal::CaptureStdout();
                if (kind == 2) solvecholesky(x, M, rhs, 3, 3);
                else solveltr(x, M, kind, rhs, 3, 3);
                // A zero diagonal is not reported on stdout; x simply comes back equal to the
                // right-hand side.
                EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
                for (int i = 0; i < 3; i++) EXPECT_BITS(x[i], rhs[i]);
            }
        }
}

TEST_F(Solve, RejectedLeadingDimensionReturnsWithXEqualB)
{
    double x[2] = {0, 0};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // x goes in as zeros and comes out as b, so b is copied into x before the library call that
    // rejects ld = 1 for n = 2.
    solveltr(x, L, 0, b, 2, 1); // ld < n
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(x[0], b[0]);
    EXPECT_EQ(x[1], b[1]);
}

TEST_F(Solve, OrderZeroLeavesX)
{
    double x = 5;
    // With n = 0 not even the copy of b reaches x.
    solveltr(&x, L, 0, b, 0, 5);
    solvecholesky(&x, L, b, 0, 5);
    EXPECT_EQ(x, 5.0);
}

TEST_F(Solve, TemporariesComeFromTheHostAndGoBackBeforeReturn)
{
    double x[2];
    solvecholesky(x, L, b, 2, 5);
    // y, first temporary, its free, second temporary, its free, y's free.
    const int want[] = {HOST_MALLOC, HOST_MALLOC, HOST_FREE, HOST_MALLOC, HOST_FREE, HOST_FREE};
    // ASSERT stops the test here on a wrong count, so the loop does not index events that were not
    // recorded.
    ASSERT_EQ(host_event_count(), 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(host_event_at(i)->kind, want[i]) << i;
        // Two doubles for n = 2; the leading dimension 5 plays no part in the size.
        EXPECT_EQ(host_event_at(i)->size, 16u) << i;
    }
    // Each free must name the block of its own malloc: the two temporaries are released in turn,
    // and y, allocated first, outlives both.
    EXPECT_EQ(host_event_at(2)->addr, host_event_at(1)->addr);
    EXPECT_EQ(host_event_at(4)->addr, host_event_at(3)->addr);
    EXPECT_EQ(host_event_at(5)->addr, host_event_at(0)->addr);
    EXPECT_EQ(host_live_blocks(), 0u);
}

} // namespace

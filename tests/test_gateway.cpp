// The MATLAB-ABI module, loaded as MATLAB loads it: dlopen (LoadLibrary on
// Windows), look up mexFunction, call it with host arrays of the stand-in
// libmx.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "gateway_call.h"
#include "problem.h"
#include "standin.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

const Problem small = random_problem(6, 9, 4, 2, 0.05, 11);

TEST(Gateway, ModuleExportsMexFunction)
{
    ASSERT_NE(load_module(), nullptr);
}

TEST(Gateway, OutputsEqualTheSolverCalledDirectly)
{
    Call c(small, 0.01, 3, 1e-6, 0);
    ASSERT_EQ(c.run(), 0);
    const Coded direct = code(small, 0.01, 3, 1e-6);
    ASSERT_EQ(mxGetM(c.out[0]), 9u);
    ASSERT_EQ(mxGetN(c.out[0]), 4u);
    ASSERT_EQ(mxGetM(c.out[1]), 3u);
    ASSERT_EQ(mxGetN(c.out[1]), 4u);
    EXPECT_EQ(std::vector<double>(mxGetPr(c.out[0]), mxGetPr(c.out[0]) + 36), direct.Gamma);
    for (int e = 0; e < 12; e++) {
        const double want = direct.Mu[(size_t)e] == UNWRITTEN ? 0.0 : direct.Mu[(size_t)e];
        EXPECT_EQ(mxGetPr(c.out[1])[e], want) << e;
    }
    EXPECT_STREQ(host_printed(), "");
    EXPECT_EQ(host_live_blocks(), 0u);
}

TEST(Gateway, ParameterLines)
{
    const struct { double mut, k, err, verbose; const char *printed; int mu_rows; } cases[] = {
        {0.5, 3.9, 0.000000001, 1, "mut=0.500000\nk=3\nerr=0.000000\nverbose=1\n", 3},
        {-2, 2, 1234.5678, 2.7, "mut=-2.000000\nk=2\nerr=1234.567800\nverbose=2\n", 2},
        {nan, -0.5, inf, 1, "mut=nan\nk=0\nerr=inf\nverbose=1\n", 0},
        {0, 1, 0, 0, "", 1},
        {0, 1, 0, 0.9, "", 1},
        {0, 1, 0, -3, "", 1},
        {0, 1, 0, nan, "", 1},
        {0, 1, 0, inf, "", 1},
        {0, 1, 0, 2147483648.0, "", 1},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.printed);
        Call c(small, t.mut, t.k, t.err, t.verbose);
        ASSERT_EQ(c.run(), 0);
        // Verbose 1 or 2 prints no progress line here: the batch is far
        // shorter than a second.
        EXPECT_STREQ(host_printed(), t.printed);
        EXPECT_EQ(mxGetM(c.out[1]), (size_t)t.mu_rows);
    }
}

TEST(Gateway, NoSignals)
{
    Problem P = small;
    P.n = 0;
    P.X.clear();
    P.DtX.clear();
    Call c(P, 0, 2, 0, 1);
    ASSERT_EQ(c.run(), 0);
    EXPECT_EQ(mxGetM(c.out[0]), 9u);
    EXPECT_EQ(mxGetN(c.out[0]), 0u);
    EXPECT_EQ(mxGetM(c.out[1]), 2u);
    EXPECT_EQ(mxGetN(c.out[1]), 0u);
    EXPECT_STREQ(host_printed(), "mut=0.000000\nk=2\nerr=0.000000\nverbose=1\n");
}

TEST(Gateway, MuOnlyWhenAskedForAndNeverLeftBehind)
{
    for (int nlhs : {0, 1, 2}) {
        SCOPED_TRACE(nlhs);
        Call c(small, 0, 2, 0, 0);
        const size_t before = host_live_arrays();
        ASSERT_EQ(c.run(nlhs), 0);
        EXPECT_NE(c.out[0], nullptr);
        EXPECT_EQ(c.out[1] != nullptr, nlhs == 2);
        EXPECT_EQ(host_live_arrays(), before + (nlhs == 2 ? 2 : 1));
    }
}

// Each bad call fails with its identifier before anything is printed or
// created, and the host goes on: the next good call works.
TEST(Gateway, Rejections)
{
    const struct {
        const char *id;
        int nlhs, nrhs, slot; // slot < 0: inputs as they are
        mxArray *(*make)();
    } cases[] = {
        {"vemomex:nrhs", 2, 7, -1, nullptr},
        {"vemomex:nrhs", 2, 0, -1, nullptr},
        {"vemomex:nlhs", 3, 8, -1, nullptr},
        {"vemomex:notRealDouble", 2, 8, 0, [] { return host_array(mxSINGLE_CLASS, 6, 9, 0, 0); }},
        {"vemomex:notRealDouble", 2, 8, 1, [] { return host_array(mxDOUBLE_CLASS, 6, 4, 1, 0); }},
        {"vemomex:notRealDouble", 2, 8, 2, [] { return host_array(mxDOUBLE_CLASS, 9, 4, 0, 1); }},
        {"vemomex:notRealDouble", 2, 8, 3, [] { return host_array(mxINT32_CLASS, 9, 9, 0, 0); }},
        {"vemomex:size", 2, 8, 1, [] { return host_array(mxDOUBLE_CLASS, 5, 4, 0, 0); }},
        {"vemomex:size", 2, 8, 2, [] { return host_array(mxDOUBLE_CLASS, 9, 3, 0, 0); }},
        {"vemomex:size", 2, 8, 2, [] { return host_array(mxDOUBLE_CLASS, 4, 9, 0, 0); }},
        {"vemomex:size", 2, 8, 3, [] { return host_array(mxDOUBLE_CLASS, 9, 8, 0, 0); }},
        {"vemomex:notScalar", 2, 8, 4, [] { return host_array(mxDOUBLE_CLASS, 1, 2, 0, 0); }},
        {"vemomex:notScalar", 2, 8, 5, [] { return host_array(mxDOUBLE_CLASS, 0, 0, 0, 0); }},
        {"vemomex:notScalar", 2, 8, 6, [] { return host_array(mxCHAR_CLASS, 1, 1, 0, 0); }},
        {"vemomex:notScalar", 2, 8, 7, [] { return host_array(mxDOUBLE_CLASS, 1, 1, 1, 0); }},
        {"vemomex:k", 2, 8, 5, [] { return host_scalar(-1); }},
        {"vemomex:k", 2, 8, 5, [] { return host_scalar(nan); }},
        {"vemomex:k", 2, 8, 5, [] { return host_scalar(-inf); }},
        {"vemomex:k", 2, 8, 5, [] { return host_scalar(inf); }},
        {"vemomex:tooLarge", 2, 8, 5, [] { return host_scalar(46341); }}, // k*k
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(testing::Message() << t.id << " slot " << t.slot);
        Call c(small, 0, 2, 0, 1);
        if (t.slot >= 0) c.replace(t.slot, t.make());
        const size_t arrays = host_live_arrays();
        ASSERT_EQ(c.run(t.nlhs, t.nrhs), 1);
        EXPECT_STREQ(host_error_id(), t.id);
        EXPECT_STRNE(host_error_message(), "");
        EXPECT_STREQ(host_printed(), "");
        EXPECT_EQ(host_live_arrays(), arrays);
        for (int e = 0; e < host_event_count(); e++) EXPECT_NE(host_event_at(e)->kind, HOST_CREATE);
        Call good(small, 0, 2, 0, 0);
        EXPECT_EQ(good.run(), 0);
    }
}

TEST(Gateway, SizesOfTwoToTheThirtyOneAreRejected)
{
    // Arrays that only declare their sizes: the module must refuse them
    // before it reads any data.
    const struct { size_t m, p, n; double k; } cases[] = {
        {46341, 1, 1, 1},          // m*m
        {1, 46341, 1, 1},          // p*p
        {65536, 2, 32768, 1},      // m*n = 2^31
        {2, 40000, 60000, 1},      // p*n
        {2, 3, 46342, 46340},      // k*n
        {(size_t)1 << 31, 1, 1, 1} // m itself
    };
    for (const auto &s : cases) {
        SCOPED_TRACE(testing::Message() << s.m << " " << s.p << " " << s.n);
        Call c(small, 0, s.k, 0, 1);
        c.replace(0, host_array(mxDOUBLE_CLASS, s.m, s.p, 0, 0));
        c.replace(1, host_array(mxDOUBLE_CLASS, s.m, s.n, 0, 0));
        c.replace(2, host_array(mxDOUBLE_CLASS, s.p, s.n, 0, 0));
        c.replace(3, host_array(mxDOUBLE_CLASS, s.p, s.p, 0, 0));
        ASSERT_EQ(c.run(), 1);
        EXPECT_STREQ(host_error_id(), "vemomex:tooLarge");
        EXPECT_STREQ(host_printed(), "");
    }
}

// The square buffers L (k x k), DA (m x m) and GA (p x p) take 8*k*k,
// 8*m*m and 8*p*p bytes.  With a 32-bit size_t those must stay below 2^32:
// 23170 is the largest size (8 * 23170^2 = 4294791200), and 23171
// (8 * 23171^2 = 4295161928) is refused before anything is printed,
// created or allocated.  No signals (n = 0), so no data is read and no
// buffer is touched; an accepted call asks the host for the full block,
// which a 32-bit heap cannot give (the stand-in then hands out NULL).
TEST(Gateway, SquareBuffersWithinTheByteSizesOfThisBuild)
{
    const bool size_t32 = sizeof(size_t) == 4;
    const struct { char which; size_t size; bool rejected; size_t bytes; } cases[] = {
        {'k', 23170, false, 4294791200u}, {'m', 23170, false, 4294791200u}, {'p', 23170, false, 4294791200u},
        {'k', 23171, size_t32, (size_t)4295161928u}, {'m', 23171, size_t32, (size_t)4295161928u},
        {'p', 23171, size_t32, (size_t)4295161928u},
    };
    for (const auto &s : cases) {
        SCOPED_TRACE(testing::Message() << s.which << " = " << s.size);
        const size_t m = s.which == 'm' ? s.size : 1, p = s.which == 'p' ? s.size : 1;
        Call c(small, 0, s.which == 'k' ? (double)s.size : 1, 0, 1);
        c.replace(0, host_array(mxDOUBLE_CLASS, m, p, 0, 0));
        c.replace(1, host_array(mxDOUBLE_CLASS, m, 0, 0, 0));
        c.replace(2, host_array(mxDOUBLE_CLASS, p, 0, 0, 0));
        c.replace(3, host_array(mxDOUBLE_CLASS, p, p, 0, 0));
        const int failed = c.run();
        if (s.rejected) {
            ASSERT_EQ(failed, 1);
            EXPECT_STREQ(host_error_id(), "vemomex:tooLarge");
            EXPECT_STREQ(host_printed(), "");
            for (int e = 0; e < host_event_count(); e++) {
                EXPECT_NE(host_event_at(e)->kind, HOST_CREATE);
                EXPECT_NE(host_event_at(e)->kind, HOST_MALLOC);
            }
            continue;
        }
        ASSERT_EQ(failed, 0) << host_error_id();
        EXPECT_EQ(std::string(host_printed()).substr(0, 4), "mut=");
        bool asked = false;
        for (int e = 0; e < host_event_count(); e++)
            if (host_event_at(e)->kind == HOST_MALLOC && host_event_at(e)->size == s.bytes) asked = true;
        EXPECT_TRUE(asked) << "no request of " << s.bytes << " bytes";
        EXPECT_EQ(host_live_blocks(), 0u);
    }
}

TEST(Gateway, ProgressLineForALongBatch)
{
    // Size the batch from a timed trial so that it runs about 2.5 s of
    // processor time, then ask for a line every second.
    const Problem trial = random_problem(64, 256, 500, 4, 0.01, 8);
    const clock_t t0 = clock();
    code(trial, 0, 16, 0);
    const double per_signal = std::max(1e-6, (double)(clock() - t0) / CLOCKS_PER_SEC / trial.n);
    const int n = (int)std::min(2e6, 2.5 / per_signal);
    const Problem P = random_problem(64, 256, n, 4, 0.01, 9);
    Call c(P, 0, 16, 0, 1);
    ASSERT_EQ(c.run(), 0);
    const std::string out = host_printed();
    const std::string head = "mut=0.000000\nk=16\nerr=0.000000\nverbose=1\n";
    ASSERT_EQ(out.substr(0, head.size()), head);
    const std::regex line("VEMO: Signal [0-9]+/" + std::to_string(n) +
                          ", estimated time remaining \\(hh:mm:s\\): [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{2}\n");
    std::string rest = out.substr(head.size());
    int lines = 0;
    for (std::smatch mt; std::regex_search(rest, mt, line, std::regex_constants::match_continuous); rest = mt.suffix()) lines++;
    EXPECT_GE(lines, 1);
    EXPECT_EQ(rest, "");
    int evals = 0;
    for (int e = 0; e < host_event_count(); e++)
        if (host_event_at(e)->kind == HOST_EVAL) {
            evals++;
            EXPECT_STREQ(host_event_at(e)->text, "drawnow;");
        }
    EXPECT_EQ(evals, lines);
}

} // namespace

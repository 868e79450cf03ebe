// The progress line, driven by a scripted clock: this executable defines
// clock() itself, and the core, linked in statically, reads that one.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "problem.h"
#include "standin.h"

namespace {
std::deque<clock_t> readings; // what the next clock() calls return
int reads = 0;
} // namespace

extern "C" clock_t clock(void)
{
    reads++;
    if (readings.empty()) return (clock_t)0;
    const clock_t t = readings.front();
    readings.pop_front();
    return t;
}

namespace {

const clock_t CPS = CLOCKS_PER_SEC;

// Codes n tiny signals with the clock reading `script`; returns what was
// printed and checks that a "drawnow;" follows every line.
std::string run(int n, int verbose, std::vector<clock_t> script)
{
    readings.assign(script.begin(), script.end());
    reads = 0;
    const Problem P = random_problem(2, 3, n, 1, 0.0, 1);
    host_reset();
    code(P, 0, 1, 0, verbose);
    int lines = 0;
    for (int e = 0; e < host_event_count(); e++) {
        const host_event *ev = host_event_at(e);
        if (ev->kind != HOST_PRINT) continue;
        lines++;
        EXPECT_LT(e + 1, host_event_count());
        if (e + 1 < host_event_count()) {
            EXPECT_EQ(host_event_at(e + 1)->kind, HOST_EVAL);
            EXPECT_STREQ(host_event_at(e + 1)->text, "drawnow;");
        }
    }
    EXPECT_TRUE(readings.empty()) << "clock read fewer times than scripted";
    return host_printed();
}

std::string line(int i, int n, const char *hms)
{
    return "VEMO: Signal " + std::to_string(i) + "/" + std::to_string(n) +
           ", estimated time remaining (hh:mm:s): " + hms + "\n";
}

TEST(Progress, DueRuleAndTheFirstAndLastLines)
{
    // baseline 0; after signal 0 the span is exactly 2 s: due, elapsed 3 s,
    // and each of the 2 signals to come is charged 3 s.  After signal 1 only
    // 1 s has passed since the line.  After signal 2: due again, none left.
    const std::string out = run(3, 2, {0, 2 * CPS, 3 * CPS, 4 * CPS, 5 * CPS, 6 * CPS});
    EXPECT_EQ(out, line(1, 3, "00:00:06.00") + line(3, 3, "00:00:00.00"));
    EXPECT_EQ(reads, 6);
}

TEST(Progress, NothingWhenOffAndNoClockAfterTheBaseline)
{
    for (int verbose : {0, -1, INT_MIN}) {
        EXPECT_EQ(run(3, verbose, {0}), "") << verbose;
        EXPECT_EQ(reads, 1) << verbose;
    }
}

TEST(Progress, ShortLastSignalPrintsNothing)
{
    EXPECT_EQ(run(2, 5, {0, 4 * CPS, 9 * CPS / 2}), "");
}

TEST(Progress, FieldWidths)
{
    // One line after signal 0 of n: remaining = (n - 1) * elapsed.  Every
    // span stays below 2^31 ticks, the range of a 32-bit clock_t.
    // 360425.5 s: hours in full; with millisecond ticks (Windows) 10 signals
    // to come are charged 36042.55 s each, with microsecond ticks 1000 are
    // charged 360.4255 s.
    const bool ms = CPS == 1000;
    const struct { int n; clock_t elapsed; const char *hms; } cases[] = {
        {ms ? 11 : 1001, ms ? 36042550 : 360425500 * (CPS / 1000000), "100:07:05.50"},
        {2, 59999 * (CPS / 1000), "00:00:60.00"},            // 59.999 s: no carry
        {22, 1200 * CPS, "07:00:00.00"},                      // 21 * 1200 s = 7 h
    };
    for (const auto &c : cases) {
        const std::string out = run(c.n, 1, {0, c.elapsed, c.elapsed});
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), line(1, c.n, c.hms));
    }
}

TEST(Progress, SpanAcrossAWrapOfTheReading)
{
    // Readings 1 s before the reading wraps past the largest clock_t, then
    // 2 s after: a span of 3 s.
    typedef std::make_unsigned<clock_t>::type uclock;
    const uclock top = (uclock)std::numeric_limits<clock_t>::max();
    const clock_t before = (clock_t)(top + 1 - (uclock)CPS - 1) + 1;
    const uclock after = top + 1 + 2 * (uclock)CPS;
    const clock_t wrapped = (clock_t)(-(clock_t)(~after) - 1); // after, read as signed
    EXPECT_EQ(run(2, 3, {before, wrapped, wrapped, wrapped}), line(1, 2, "00:00:03.00"));
}

// A 32-bit clock: readings given as tick counts since the baseline,
// wrapped to 32 bits, and the lines they must print.
struct ClockCase {
    const char *what;
    int n, verbose;
    std::vector<uint64_t> ticks;
    std::string out;
};

void expect_lines(const std::vector<ClockCase> &cases)
{
    for (const ClockCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<clock_t> script;
        for (uint64_t t : c.ticks) script.push_back((clock_t)(int32_t)(uint32_t)t);
        EXPECT_EQ(run(c.n, c.verbose, script), c.out);
    }
}

// A 32-bit clock_t (the 32-bit Linux build): a span is the difference of
// two readings modulo 2^32, read as signed, so past 2^31 ticks (2147.48 s)
// it reads as a smaller or negative number of seconds.  Readings are given
// as tick counts since the baseline, wrapped to 32 bits.
TEST(Progress, ThirtyTwoBitClockSpans)
{
    if (sizeof(clock_t) != 4) GTEST_SKIP() << "clock_t is " << 8 * sizeof(clock_t) << " bits";
    if (CPS != 1000000) GTEST_SKIP() << "the clock ticks " << CPS << " times a second";
    const uint64_t S = 1000000, top = ((uint64_t)1 << 31) - 1;
    const std::vector<ClockCase> cases = {
        {"the longest span, 2147.483647 s, reaches verbose 2147", 2, 2147, {0, top, top, top},
         line(1, 2, "00:35:47.48")},
        {"but never 2148", 2, 2148, {0, top, top}, ""},
        {"2^31 ticks + 3 s read as -2144.48 s: not due", 2, 1, {0, top + 1 + 3 * S, top + 1 + 3 * S}, ""},
        {"2^32 ticks + 3 s read as 3 s: due", 2, 3,
         {0, (uint64_t)1 << 32 | 3 * S, (uint64_t)1 << 32 | 3 * S, (uint64_t)1 << 32 | 3 * S},
         line(1, 2, "00:00:03.00")},
        // Line 1: elapsed 2146.483647 s, 2 to come: 4292.967294 s.  Line 2:
        // 2 s since the line is due, but elapsed 2^31 + 1 s reads as
        // -2146.483648 s, and the one to come is charged half of it,
        // -1073.241824 s: 0 h, -17 min, -53.24 s.
        {"a negative estimate prints its minus signs", 3, 1,
         {0, S, top + 1 - S, top + 1 + S, top + 1 + S, top + 1 + S},
         line(1, 3, "01:11:32.97") + line(2, 3, "00:-17:-53.24")},
    };
    expect_lines(cases);
}

// The Windows build: clock() counts elapsed milliseconds in a 32-bit
// clock_t, so the same wrap comes after 2^31 ms, about 24.9 days.
TEST(Progress, WindowsClockSpans)
{
#ifdef _WIN32
    EXPECT_EQ(CPS, 1000);
    EXPECT_EQ(sizeof(clock_t), 4u);
#endif
    if (sizeof(clock_t) != 4 || CPS != 1000) GTEST_SKIP() << "not a 32-bit millisecond clock";
    const uint64_t S = 1000, top = ((uint64_t)1 << 31) - 1;
    const std::vector<ClockCase> cases = {
        // 2147483.647 s = 596 h 31 min 23.647 s
        {"the longest span, 2147483.647 s, reaches verbose 2147483", 2, 2147483, {0, top, top, top},
         line(1, 2, "596:31:23.65")},
        {"but never 2147484", 2, 2147484, {0, top, top}, ""},
        {"2^31 ticks + 3 s read as -2147480.648 s: not due", 2, 1, {0, top + 1 + 3 * S, top + 1 + 3 * S}, ""},
        {"2^32 ticks + 3 s read as 3 s: due", 2, 3,
         {0, (uint64_t)1 << 32 | 3 * S, (uint64_t)1 << 32 | 3 * S, (uint64_t)1 << 32 | 3 * S},
         line(1, 2, "00:00:03.00")},
        // Line 1: elapsed 2^31 ms - 1 s = 2147482.648 s, 2 to come:
        // 4294965.296 s = 1193 h 2 min 45.296 s.  Line 2: 2 s since the line
        // is due, but elapsed 2^31 ms + 1 s reads as -2147482.648 s, and the
        // one to come is charged half of it, -1073741.324 s: hours and
        // minutes truncate toward zero, -298 h -15 min -41.324 s.
        {"a negative estimate prints its minus signs", 3, 1,
         {0, S, top + 1 - S, top + 1 + S, top + 1 + S, top + 1 + S},
         line(1, 3, "1193:02:45.30") + line(2, 3, "-298:-15:-41.32")},
    };
    expect_lines(cases);
}

} // namespace

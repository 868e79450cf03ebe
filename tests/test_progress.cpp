// The progress line, driven by a scripted clock: this executable defines
// clock() itself, and the core, linked in statically, reads that one.
#include <gtest/gtest.h>

#include <climits>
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
    // One line after signal 0 of n: remaining = (n - 1) * elapsed.
    const struct { int n; clock_t elapsed; const char *hms; } cases[] = {
        {1001, 360425500 * (CPS / 1000000), "100:07:05.50"}, // 360425.5 s: hours in full
        {2, 59999 * (CPS / 1000), "00:00:60.00"},            // 59.999 s: no carry
        {2, 7 * 3600 * CPS, "07:00:00.00"},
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

} // namespace

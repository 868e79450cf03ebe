// Times the solver core alone on the default benchmark problem, with a
// host whose allocator is plain malloc: the figure a profiler sees without
// Octave around it.
//
// Usage: corebench [m p k n reps]
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mex.h"
#include "problem.h"

extern "C" {
void *mxMalloc(size_t n) { return malloc(n); }
void mxFree(void *ptr) { free(ptr); }
int mexPrintf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int r = vprintf(fmt, ap);
    va_end(ap);
    return r;
}
int mexEvalString(const char *) { return 0; }
}

int main(int argc, char **argv)
{
    int m = 64, p = 256, k = 16, n = 20000, reps = 5;
    if (argc == 6) {
        m = atoi(argv[1]); p = atoi(argv[2]); k = atoi(argv[3]);
        n = atoi(argv[4]); reps = atoi(argv[5]);
    }
    const Problem P = random_problem(m, p, n, k, 0.01, 1);
    std::vector<double> Gamma((size_t)p * n), Mu((size_t)k * n);
    std::vector<double> t;
    for (int r = 0; r < reps; r++) {
        const auto t0 = std::chrono::steady_clock::now();
        vemocore(Gamma.data(), Mu.data(), P.D.data(), P.X.data(), P.DtX.data(), P.G.data(), 0.0,
                 k, 0.0, 0, m, p, n);
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    printf("m=%d p=%d k=%d n=%d: median %.4f s, %.0f signals/s\n", m, p, k, n, t[t.size() / 2],
           n / t[t.size() / 2]);
    return 0;
}

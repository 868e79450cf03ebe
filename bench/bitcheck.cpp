// Prints a 64-bit FNV-1a hash of the bytes of Gamma and of Mu for a few
// fixed problems.  A build whose lines differ from those of another build
// on the same machine and BLAS kernels computes different bits.
//
// Usage: bitcheck [DUMPDIR]   (DUMPDIR: also write the raw arrays there)
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "problem.h"

static uint64_t fnv1a(const std::vector<double> &v)
{
    uint64_t h = 1469598103934665603ull;
    const unsigned char *b = (const unsigned char *)v.data();
    for (size_t i = 0; i < v.size() * sizeof(double); i++) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

static void dump(const std::string &path, const std::vector<double> &v)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(v.data(), sizeof(double), v.size(), f);
    fclose(f);
}

int main(int argc, char **argv)
{
    // m, p, n, k, mut, err, atoms per signal, noise, seed: the default
    // benchmark sizes, the ratio stops, k beyond m (dependence stops), a
    // large set, and k = 1.
    const struct { int m, p, n, k; double mut, err; int s; double noise; unsigned seed; } cases[] = {
        {64, 256, 3000, 16, 0.0, 0.0, 16, 0.05, 1},
        {32, 80, 1000, 8, 0.3, 0.05, 4, 0.01, 2},
        {16, 40, 500, 40, 0.0, 0.0, 8, 0.1, 3},
        {256, 1024, 100, 64, 0.0, 0.0, 32, 0.05, 4},
        {64, 256, 500, 1, 0.0, 0.0, 4, 0.05, 5},
    };
    int c = 0;
    for (const auto &t : cases) {
        const Problem P = random_problem(t.m, t.p, t.n, t.s, t.noise, t.seed);
        const Coded R = code(P, t.mut, t.k, t.err);
        printf("case %d (m=%d p=%d n=%d k=%d): Gamma %016" PRIx64 " Mu %016" PRIx64 "\n", c, t.m, t.p,
               t.n, t.k, fnv1a(R.Gamma), fnv1a(R.Mu));
        if (argc > 1) {
            dump(std::string(argv[1]) + "/Gamma" + std::to_string(c), R.Gamma);
            dump(std::string(argv[1]) + "/Mu" + std::to_string(c), R.Mu);
        }
        c++;
    }
    return 0;
}

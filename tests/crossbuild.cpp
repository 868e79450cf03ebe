// Gamma and Mu of this build against those of another build of the same
// sources, on the same inputs bit for bit:
//   crossbuild write FILE   codes a fixed set of random problems and writes
//                           inputs and outputs to FILE
//   crossbuild check FILE [TOLERANCE]
//                           codes FILE's inputs here and compares
// The 32-bit build checks the file of the 64-bit one: its x87 arithmetic may
// change the last bits, never the support.  check prints the largest
// relative difference of Gamma and of Mu and fails on a different support,
// a different set of Mu entries written, or a difference above TOLERANCE
// times the largest magnitude of its column (1e-9; 0 asks for the same
// bits).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "problem.h"

namespace {

struct Case {
    int m, p, n, s;
    double noise;
    unsigned seed;
    double mut;
    int k;
    double err;
};

// Dictionaries wider and narrower than the signals, the full set (k = m,
// k = p) and the mut and err stops.
const Case cases[] = {
    {16, 32, 300, 3, 0.01, 1, 0, 8, 0},
    {32, 64, 300, 6, 0.05, 2, 0, 16, 0},
    {64, 256, 200, 10, 0.01, 3, 0, 32, 0},
    {20, 40, 200, 30, 0.1, 4, 0, 20, 0},
    {50, 30, 200, 10, 0.1, 5, 0, 30, 0},
    {32, 128, 300, 5, 0.02, 6, 0.05, 32, 0.03},
};

// Mu as the gateway hands it out: entries of steps never begun are 0.
Coded code_zeroed(const Problem &P, double mut, int k, double err)
{
    Coded R = code(P, mut, k, err);
    for (double &u : R.Mu)
        if (u == UNWRITTEN) u = 0.0;
    return R;
}

void put(FILE *f, const void *data, size_t bytes)
{
    if (fwrite(data, 1, bytes, f) != bytes) throw "write failed";
}

void get(FILE *f, void *data, size_t bytes)
{
    if (fread(data, 1, bytes, f) != bytes) throw "file too short";
}

void put_vec(FILE *f, const std::vector<double> &v) { put(f, v.data(), v.size() * sizeof(double)); }

std::vector<double> get_vec(FILE *f, size_t len)
{
    std::vector<double> v(len);
    get(f, v.data(), len * sizeof(double));
    return v;
}

// Per case: m p n k (int32), mut err (double), D X DtX G, Gamma Mu.
void write_file(FILE *f)
{
    for (const Case &c : cases) {
        const Problem P = random_problem(c.m, c.p, c.n, c.s, c.noise, c.seed);
        const Coded R = code_zeroed(P, c.mut, c.k, c.err);
        const int32_t dims[4] = {c.m, c.p, c.n, c.k};
        put(f, dims, sizeof dims);
        put(f, &c.mut, sizeof c.mut);
        put(f, &c.err, sizeof c.err);
        for (const std::vector<double> *v : {&P.D, &P.X, &P.DtX, &P.G, &R.Gamma, &R.Mu}) put_vec(f, *v);
    }
}

// Entry by entry, |a - b| / max(|a|, |b|); and, since a coefficient that
// comes out of cancellation carries the error of its signal's largest one,
// also |a - b| over the largest magnitude of the column (the signal).
struct Diff {
    double largest = 0, largest_in_column = 0;
    size_t entries = 0, identical = 0, zero_mismatch = 0;
    void add(const std::vector<double> &here, const std::vector<double> &there, size_t rows)
    {
        for (size_t c = 0; rows && c < here.size() / rows; c++) {
            double scale = 0;
            for (size_t r = c * rows; r < (c + 1) * rows; r++)
                scale = std::max({scale, std::fabs(here[r]), std::fabs(there[r])});
            for (size_t r = c * rows; r < (c + 1) * rows; r++) {
                const double a = here[r], b = there[r];
                entries++;
                if (a == b) {
                    identical++;
                    continue;
                }
                if ((a == 0) != (b == 0)) zero_mismatch++;
                largest = std::max(largest, std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b)));
                largest_in_column = std::max(largest_in_column, std::fabs(a - b) / scale);
            }
        }
    }
};

int check_file(FILE *f, double tolerance)
{
    Diff gamma_all, mu_all;
    for (size_t q = 0; q < sizeof cases / sizeof cases[0]; q++) {
        int32_t dims[4];
        double mut, err;
        get(f, dims, sizeof dims);
        get(f, &mut, sizeof mut);
        get(f, &err, sizeof err);
        const int m = dims[0], p = dims[1], n = dims[2], k = dims[3];
        Problem P{m, p, n, get_vec(f, (size_t)m * p), get_vec(f, (size_t)m * n),
                  get_vec(f, (size_t)p * n), get_vec(f, (size_t)p * p)};
        const std::vector<double> Gamma = get_vec(f, (size_t)p * n), Mu = get_vec(f, (size_t)k * n);
        const Coded R = code_zeroed(P, mut, k, err);
        Diff g, u;
        g.add(R.Gamma, Gamma, (size_t)p);
        u.add(R.Mu, Mu, (size_t)k);
        printf("m=%d p=%d n=%d k=%d mut=%g err=%g: Gamma %zu/%zu identical, largest relative "
               "difference %.3g (%.3g of the column's largest); Mu %zu/%zu identical, %.3g\n",
               m, p, n, k, mut, err, g.identical, g.entries, g.largest, g.largest_in_column,
               u.identical, u.entries, u.largest);
        gamma_all.add(R.Gamma, Gamma, (size_t)p);
        mu_all.add(R.Mu, Mu, (size_t)k);
    }
    printf("largest relative difference: Gamma %.3g (%.3g of the column's largest), Mu %.3g\n",
           gamma_all.largest, gamma_all.largest_in_column, mu_all.largest);
    bool ok = true;
    if (gamma_all.zero_mismatch || mu_all.zero_mismatch) {
        printf("FAIL: %zu Gamma and %zu Mu entries are zero in one build only\n", gamma_all.zero_mismatch,
               mu_all.zero_mismatch);
        ok = false;
    }
    if (gamma_all.largest_in_column > tolerance || mu_all.largest_in_column > tolerance ||
        (tolerance == 0 && (gamma_all.identical != gamma_all.entries || mu_all.identical != mu_all.entries))) {
        printf("FAIL: differences above %g of the column's largest\n", tolerance);
        ok = false;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const bool writing = argc == 3 && !strcmp(argv[1], "write");
    const bool checking = (argc == 3 || argc == 4) && !strcmp(argv[1], "check");
    if (!writing && !checking) {
        fprintf(stderr, "usage: crossbuild write FILE | crossbuild check FILE [TOLERANCE]\n");
        return 2;
    }
    const double tolerance = argc == 4 ? strtod(argv[3], nullptr) : 1e-9;
    FILE *f = fopen(argv[2], writing ? "wb" : "rb");
    if (!f) {
        perror(argv[2]);
        return 2;
    }
    int rc = 0;
    try {
        if (writing) write_file(f);
        else rc = check_file(f, tolerance);
    } catch (const char *what) {
        fprintf(stderr, "%s: %s\n", argv[2], what);
        rc = 2;
    }
    if (fclose(f) != 0) rc = 2;
    return rc;
}

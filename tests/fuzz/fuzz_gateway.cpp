// libFuzzer target on the gateway: the input is decoded into up to nine
// host arrays of random class, complexity, sparsity, shape and values,
// mexFunction runs through the stand-in host, and the outcome is checked
// against a model of the documented input checks:
//   - a call the checks reject fails with one of the identifiers of the
//     rules it breaks, having printed and created nothing;
//   - any other call returns Gamma (p x n) and, for two outputs, Mu (k x n),
//     with at most min(k, p, m) nonzero coefficients per signal and no Mu
//     entry written past step min(p, m);
//   - either way every mxMalloc block is freed and no array is left behind.
//
// Input layout (bytes past the end read as 0; see make_seeds.py):
//   nlhs, nrhs, m, p, n, fill, seed,
//   8 x input description {class, flags, shape, [shape bytes], [value]},
//   pokes: count, count x {input, position (2 bytes), value}
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "standin.h"

namespace {

const double inf = HUGE_VAL;
const double nan = std::nan("");

// Forward reader; past the end every byte is 0.
struct Reader {
    const uint8_t *data;
    size_t size, at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t word() { return (uint16_t)(byte() | byte() << 8); }
    uint64_t raw64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; i++) v |= (uint64_t)byte() << (8 * i);
        return v;
    }
};

// Scalar and data values, the awkward ones included.
const double values[] = {
    0, 1, 2, 3, 4, 0.5, -0.5, -1, 1e-6, 0.01, 0.3, 1.5, 2.7, 10, 100, 1e300,
    -1e300, nan, inf, -inf, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0,
    46340, 46341, 4.9e-324, -0.0, 1e-300, 7, 12, 2147483647.5, -1.5, 0.999, 1e-15, 2000,
};
const size_t nvalues = sizeof values / sizeof values[0];

double value(Reader &r)
{
    const uint8_t sel = r.byte();
    if (sel == 255) {
        const uint64_t bits = r.raw64();
        double d;
        memcpy(&d, &bits, sizeof d);
        return d;
    }
    return values[sel % nvalues];
}

// Declared sizes that the checks must refuse, whatever else holds, and a few
// near them.
const uint64_t huge_sizes[] = {
    46340, 46341, 65536, 32768, 2147483647ull, 2147483648ull, 4294967295ull,
    4294967296ull, 4294967297ull, (uint64_t)1 << 40, (uint64_t)1 << 62, UINT64_MAX,
    40000, 60000, 1u << 20, 100000,
};
const size_t nhuge = sizeof huge_sizes / sizeof huge_sizes[0];

const mxClassID classes[] = {mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS,
                             mxSINGLE_CLASS, mxINT32_CLASS, mxLOGICAL_CLASS, mxCHAR_CLASS};

struct InputDesc {
    mxClassID cls;
    bool complex, sparse;
    uint64_t rows, cols;
    double scalar;
};

uint64_t small_dim(Reader &r) { return r.byte() % 13; }

InputDesc read_input(Reader &r, uint64_t rows, uint64_t cols, bool is_scalar)
{
    InputDesc s{};
    s.cls = classes[r.byte() % 8];
    const uint8_t flags = r.byte();
    s.complex = flags & 1;
    s.sparse = flags & 2;
    s.rows = rows;
    s.cols = cols;
    switch (r.byte() % 8) {
    case 4: // any small shape
        s.rows = small_dim(r);
        s.cols = small_dim(r);
        break;
    case 5: { // the documented shape, off by a little
        const int dr = r.byte() % 5 - 2, dc = r.byte() % 5 - 2;
        s.rows = (uint64_t)std::max<int64_t>(0, (int64_t)rows + dr);
        s.cols = (uint64_t)std::max<int64_t>(0, (int64_t)cols + dc);
        break;
    }
    case 6: // both sizes large
        s.rows = huge_sizes[r.byte() % nhuge];
        s.cols = huge_sizes[r.byte() % nhuge];
        break;
    case 7: { // one size large
        const uint8_t b = r.byte();
        (b & 1 ? s.cols : s.rows) = huge_sizes[(b >> 1) % nhuge];
        break;
    }
    default:
        break;
    }
    if (is_scalar) s.scalar = value(r);
    return s;
}

// Whether every element of a is there to read (an empty array has none).
bool holds_data(const mxArray *a) { return mxGetPr(a) != nullptr || mxGetNumberOfElements(a) == 0; }

// Writes v as element i of a, in a's class.
void put(mxArray *a, mxClassID cls, size_t i, double v)
{
    void *d = mxGetPr(a);
    switch (cls) {
    case mxDOUBLE_CLASS: ((double *)d)[i] = v; break;
    case mxSINGLE_CLASS: ((float *)d)[i] = std::fabs(v) <= FLT_MAX || !std::isfinite(v) ? (float)v : (float)(v * inf); break;
    case mxINT32_CLASS:
        ((int32_t *)d)[i] = std::isnan(v) ? 0 : v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : (int32_t)v;
        break;
    case mxLOGICAL_CLASS: ((uint8_t *)d)[i] = v != 0; break;
    case mxCHAR_CLASS: ((uint16_t *)d)[i] = (uint16_t)(std::isfinite(v) ? std::fabs(std::fmod(v, 65536.0)) : 0); break;
    default: break;
    }
}

// D with unit-norm random columns, X random, DtX = D'*X and G = D'*D, into
// whichever of the four arrays are real doubles of the documented shapes.
void fill_problem(mxArray *const in[4], int m, int p, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> N(0.0, 1.0);
    std::vector<double> D((size_t)m * p), X((size_t)m * n);
    for (int a = 0; a < p; a++) {
        double nrm = 0;
        for (int r = 0; r < m; r++) nrm += (D[r + (size_t)a * m] = N(rng)) * D[r + (size_t)a * m];
        for (int r = 0; r < m; r++) D[r + (size_t)a * m] /= std::sqrt(nrm);
    }
    for (double &x : X) x = N(rng);
    const uint64_t shape[4][2] = {{(uint64_t)m, (uint64_t)p}, {(uint64_t)m, (uint64_t)n},
                                  {(uint64_t)p, (uint64_t)n}, {(uint64_t)p, (uint64_t)p}};
    bool ok[4];
    for (int i = 0; i < 4; i++)
        ok[i] = mxIsDouble(in[i]) && holds_data(in[i]) && mxGetM(in[i]) == shape[i][0] && mxGetN(in[i]) == shape[i][1];
    if (ok[0]) std::copy(D.begin(), D.end(), mxGetPr(in[0]));
    if (ok[1]) std::copy(X.begin(), X.end(), mxGetPr(in[1]));
    if (ok[2])
        for (int a = 0; a < p; a++)
            for (int i = 0; i < n; i++) {
                double s = 0;
                for (int r = 0; r < m; r++) s += D[r + (size_t)a * m] * X[r + (size_t)i * m];
                mxGetPr(in[2])[a + (size_t)i * p] = s;
            }
    if (ok[3])
        for (int a = 0; a < p; a++)
            for (int b = 0; b < p; b++) {
                double s = 0;
                for (int r = 0; r < m; r++) s += D[r + (size_t)a * m] * D[r + (size_t)b * m];
                mxGetPr(in[3])[a + (size_t)b * p] = s;
            }
}

[[noreturn]] void fail(const char *what, const std::string &detail = "")
{
    fprintf(stderr, "vemomex fuzz: %s %s\n", what, detail.c_str());
    abort();
}

// The documented contract, written from the README: the identifiers a call
// may fail with (empty: it must succeed).
std::set<std::string> broken_rules(int nlhs, int nrhs, mxArray *const in[], int *k_out)
{
    std::set<std::string> broken;
    if (nrhs != 8) return {"vemomex:nrhs"};
    if (nlhs > 2) broken.insert("vemomex:nlhs");
    for (int i = 0; i < 4; i++)
        if (!mxIsDouble(in[i]) || mxIsComplex(in[i]) || mxIsSparse(in[i])) broken.insert("vemomex:notRealDouble");
    bool scalars_ok = true;
    for (int i = 4; i < 8; i++)
        if (!(mxIsNumeric(in[i]) || mxIsLogical(in[i])) || mxIsComplex(in[i]) || mxGetNumberOfElements(in[i]) != 1) {
            broken.insert("vemomex:notScalar");
            scalars_ok = false;
        }
    const uint64_t m = mxGetM(in[0]), p = mxGetN(in[0]), n = mxGetN(in[1]);
    if (mxGetM(in[1]) != m || mxGetM(in[2]) != p || mxGetN(in[2]) != n || mxGetM(in[3]) != p || mxGetN(in[3]) != p)
        broken.insert("vemomex:size");
    // k truncates toward zero; NaN and anything outside int's range is out.
    bool k_known = false;
    uint64_t k = 0;
    if (scalars_ok) {
        const double kd = std::trunc(mxGetScalar(in[5]));
        if (std::isnan(kd) || kd < 0 || kd > 2147483647.0) {
            broken.insert("vemomex:k");
        } else {
            k = (uint64_t)kd;
            k_known = true;
        }
    }
    const uint64_t limit = (uint64_t)1 << 31;
    // Products in 128 bits: no wrap.
    auto big = [&](uint64_t a, uint64_t b) { return (unsigned __int128)a * b >= limit; };
    if (m >= limit || p >= limit || n >= limit || big(p, p) || big(m, m) || big(m, n) || big(p, n) ||
        (k_known && (big(k, k) || big(k, n))))
        broken.insert("vemomex:tooLarge");
    *k_out = (int)k;
    return broken;
}

// The eight inputs and one spare, decoded; owns the arrays.
struct Inputs {
    mxArray *in[9] = {};
    ~Inputs()
    {
        for (mxArray *a : in) mxDestroyArray(a);
    }
};

} // namespace

// Arrays past 1 MiB only declare their sizes: the call must be rejected
// without reading them, or it is skipped.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    host_set_max_bytes((size_t)1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader r{data, size};
    const int nlhs = r.byte() % 4;
    const uint8_t nrhs_sel = r.byte();
    const int nrhs = nrhs_sel < 240 ? 8 : (nrhs_sel - 240) % 10;
    const int m = (int)small_dim(r), p = (int)small_dim(r), n = (int)small_dim(r);
    const uint8_t fill = r.byte();
    const unsigned seed = r.byte();

    const uint64_t shape[8][2] = {{(uint64_t)m, (uint64_t)p}, {(uint64_t)m, (uint64_t)n},
                                  {(uint64_t)p, (uint64_t)n}, {(uint64_t)p, (uint64_t)p},
                                  {1, 1}, {1, 1}, {1, 1}, {1, 1}};
    InputDesc desc[8];
    for (int i = 0; i < 8; i++) desc[i] = read_input(r, shape[i][0], shape[i][1], i >= 4);

    Inputs inputs;
    for (int i = 0; i < 8; i++) {
        const InputDesc &s = desc[i];
        inputs.in[i] = host_array(s.cls, (size_t)s.rows, (size_t)s.cols, s.complex, s.sparse);
        if (i >= 4 && holds_data(inputs.in[i]) && s.rows * s.cols >= 1) put(inputs.in[i], s.cls, 0, s.scalar);
    }
    inputs.in[8] = host_scalar(0);
    if (fill % 2 == 0) {
        fill_problem(inputs.in, m, p, n, seed);
    } else { // every element of the data inputs from the byte stream
        for (int i = 0; i < 4; i++) {
            if (!holds_data(inputs.in[i])) continue;
            const size_t count = mxGetNumberOfElements(inputs.in[i]);
            for (size_t e = 0; e < count && e < 4096; e++) put(inputs.in[i], desc[i].cls, e, value(r));
        }
    }
    // A few chosen elements set to chosen values: NaN, Inf, huge, ...
    for (int q = r.byte() % 17; q > 0; q--) {
        const int i = r.byte() % 4;
        const size_t pos = r.word();
        const double v = value(r);
        const size_t count = mxGetNumberOfElements(inputs.in[i]);
        if (holds_data(inputs.in[i]) && count > 0 && count <= HOST_MAX_BYTES)
            put(inputs.in[i], desc[i].cls, pos % count, v);
    }

    int k = 0;
    const std::set<std::string> broken = broken_rules(nlhs, nrhs, inputs.in, &k);
    // The sizes as declared (the fill above used the header's).
    const uint64_t um = mxGetM(inputs.in[0]), up = mxGetN(inputs.in[0]), un = mxGetN(inputs.in[1]);
    if (broken.empty()) {
        // A legal call; run it only while it is cheap: the data is held, the
        // work buffers stay small and the outputs fit the host's 1 MiB bound
        // (the host then gives them data).
        for (int i = 0; i < 4; i++)
            if (!holds_data(inputs.in[i])) return 0;
        const uint64_t uk = (uint64_t)k;
        const uint64_t cells = um * um + up * up + uk * uk + up * un + uk * un;
        const uint64_t steps = std::min(uk, std::min(um, up)) + 1;
        if (cells > ((uint64_t)1 << 17) || un * steps * steps * (um + up + steps) > ((uint64_t)1 << 24)) return 0;
    }

    if (getenv("VEMO_FUZZ_TRACE")) {
        fprintf(stderr, "nlhs %d nrhs %d k %d; inputs:", nlhs, nrhs, k);
        for (int i = 0; i < 8; i++)
            fprintf(stderr, " %s%s%s %llux%llu", mxIsComplex(inputs.in[i]) ? "complex " : "", mxIsSparse(inputs.in[i]) ? "sparse " : "",
                    mxGetClassName(inputs.in[i]), (unsigned long long)mxGetM(inputs.in[i]), (unsigned long long)mxGetN(inputs.in[i]));
        fprintf(stderr, "; scalars %g %g %g %g; expected:", mxGetScalar(inputs.in[4]), mxGetScalar(inputs.in[5]), mxGetScalar(inputs.in[6]), mxGetScalar(inputs.in[7]));
        for (const std::string &b : broken) fprintf(stderr, " %s", b.c_str());
        fprintf(stderr, "\n");
    }
    mxArray *out[2] = {nullptr, nullptr};
    const size_t arrays = host_live_arrays();
    host_reset();
    const int failed = host_call(mexFunction, nlhs, out, nrhs, (const mxArray **)inputs.in);

    if (host_live_blocks() != 0) fail("mxMalloc blocks left unfreed:", std::to_string(host_live_blocks()));
    if (failed) {
        const std::string id = host_error_id();
        if (!broken.count(id)) fail("unexpected error", id + ": " + host_error_message());
        if (*host_printed()) fail("a rejected call printed", host_printed());
        for (int e = 0; e < host_event_count(); e++)
            if (host_event_at(e)->kind == HOST_CREATE) fail("a rejected call created an array");
        if (host_live_arrays() != arrays) fail("a rejected call left arrays behind");
        return 0;
    }
    if (!broken.empty()) fail("a call breaking the contract succeeded", *broken.begin());

    // Gamma p x n, Mu k x n only when asked for.
    mxArray *Gamma = out[0], *Mu = out[1];
    if (!Gamma || mxGetM(Gamma) != up || mxGetN(Gamma) != un || !mxIsDouble(Gamma) || mxIsComplex(Gamma))
        fail("Gamma is not a real p x n double");
    if ((nlhs == 2) != (Mu != nullptr)) fail("Mu returned when not asked for, or missing");
    if (Mu && (mxGetM(Mu) != (uint64_t)k || mxGetN(Mu) != un)) fail("Mu is not k x n");
    if (host_live_arrays() != arrays + (Mu ? 2 : 1)) fail("arrays left behind");
    const double verbose = std::trunc(mxGetScalar(inputs.in[7]));
    const bool echoes = verbose > 0 && verbose <= 2147483647.0;
    if (echoes != (strncmp(host_printed(), "mut=", 4) == 0) || (!echoes && *host_printed()))
        fail("parameter lines wrong for verbose", host_printed());

    // At most min(k, p, m) atoms per signal; no step begins past min(p, m).
    const int rows = (int)um, atoms = std::min(k, std::min((int)up, rows));
    for (uint64_t i = 0; i < un; i++) {
        int nonzero = 0;
        for (uint64_t a = 0; a < up; a++) nonzero += mxGetPr(Gamma)[a + i * up] != 0;
        if (nonzero > atoms) fail("more coefficients than atoms allowed:", std::to_string(nonzero));
        if (Mu)
            for (int j = up == 0 ? 0 : std::min((int)up, rows) + 1; j < k; j++)
                if (mxGetPr(Mu)[(uint64_t)j + i * (uint64_t)k] != 0) fail("Mu written past step min(p, m)");
    }
    mxDestroyArray(Gamma);
    mxDestroyArray(Mu);
    return 0;
}

#include "vemomex.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "vemocore.h"
#include "vemoutils.h"

/* Inputs, by position. */
enum { D_IN, X_IN, DTX_IN, G_IN, MUT_IN, K_IN, ERR_IN, VERBOSE_IN, NIN };
static const char *const input_name[NIN] = {"D", "X", "DtX", "G", "mut", "k", "err", "verbose"};

/* Every element count the solver forms (p*p, m*m, k*k, m*n, p*n, k*n)
 * must stay below 2^31, and every work buffer's byte count must fit
 * size_t (on 32-bit hosts the square buffers bound k, m and p by 23170). */
static const uint64_t max_elements = (uint64_t)INT_MAX;

/* "complex sparse double", "single", ... for the error messages. */
static void describe(const mxArray *a, char *out, size_t len)
{
    snprintf(out, len, "%s%s%s", mxIsComplex(a) ? "complex " : "",
             mxIsSparse(a) ? "sparse " : "", mxGetClassName(a));
}

static bool is_real_full_double(const mxArray *a)
{
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

static bool is_real_scalar(const mxArray *a)
{
    return (mxIsNumeric(a) || mxIsLogical(a)) && !mxIsComplex(a) &&
           mxGetNumberOfElements(a) == 1;
}

static bool fits(uint64_t elements, size_t element_size)
{
    return elements <= max_elements && elements <= SIZE_MAX / element_size;
}

/* Rejects, through the host's error, a call that breaks the contract: it
 * would read outside the inputs or overflow a size.  Runs before anything is
 * printed or created.  Returns true if it raised an error (for a host whose
 * error returns). */
static bool rejected(int nlhs, int nrhs, const mxArray *prhs[])
{
    char what[96];
    if (nrhs != NIN) {
        mexErrMsgIdAndTxt("vemomex:nrhs", "vemomex takes 8 inputs (D, X, DtX, G, mut, k, err, verbose); it was given %d.", nrhs);
        return true;
    }
    if (nlhs > 2) {
        mexErrMsgIdAndTxt("vemomex:nlhs", "vemomex returns at most 2 outputs (Gamma, Mu); %d were requested.", nlhs);
        return true;
    }
    for (int i = D_IN; i <= G_IN; i++)
        if (!is_real_full_double(prhs[i])) {
            describe(prhs[i], what, sizeof what);
            mexErrMsgIdAndTxt("vemomex:notRealDouble", "%s must be a real full double matrix, not %s.", input_name[i], what);
            return true;
        }
    for (int i = MUT_IN; i <= VERBOSE_IN; i++)
        if (!is_real_scalar(prhs[i])) {
            describe(prhs[i], what, sizeof what);
            mexErrMsgIdAndTxt("vemomex:notScalar", "%s must be a real numeric or logical scalar, not a %llu x %llu %s.",
                              input_name[i], (unsigned long long)mxGetM(prhs[i]), (unsigned long long)mxGetN(prhs[i]), what);
            return true;
        }

    const uint64_t m = mxGetM(prhs[D_IN]), p = mxGetN(prhs[D_IN]), n = mxGetN(prhs[X_IN]);
    const struct { int in; uint64_t rows, cols; const char *shape; } shapes[] = {
        {X_IN, m, n, "m x n"}, {DTX_IN, p, n, "p x n"}, {G_IN, p, p, "p x p"},
    };
    for (const auto &s : shapes) {
        const uint64_t rows = mxGetM(prhs[s.in]), cols = mxGetN(prhs[s.in]);
        if (rows != s.rows || cols != s.cols) {
            mexErrMsgIdAndTxt("vemomex:size", "%s must be %s = %llu x %llu (D is m x p = %llu x %llu, X has n = %llu columns); it is %llu x %llu.",
                              input_name[s.in], s.shape, (unsigned long long)s.rows, (unsigned long long)s.cols,
                              (unsigned long long)m, (unsigned long long)p, (unsigned long long)n,
                              (unsigned long long)rows, (unsigned long long)cols);
            return true;
        }
    }

    const double kd = mxGetScalar(prhs[K_IN]);
    const int k = dtoi(kd);
    if (k < 0) {
        mexErrMsgIdAndTxt("vemomex:k", "k must be a nonnegative number of atoms; %g truncates to %d.", kd, k);
        return true;
    }
    const uint64_t k64 = (uint64_t)k;
    const struct { const char *name; uint64_t elements; size_t size; } products[] = {
        {"p*p", p * p, sizeof(double)}, {"m*m", m * m, sizeof(double)}, {"k*k", k64 * k64, sizeof(double)},
        {"m*n", m * n, 1}, {"p*n", p * n, 1}, {"k*n", k64 * n, 1},
    };
    /* Each size below 2^31 first, so that the products cannot wrap. */
    if (m > max_elements || p > max_elements || n > max_elements) {
        mexErrMsgIdAndTxt("vemomex:tooLarge", "m = %llu, p = %llu and n = %llu must each be below 2^31.",
                          (unsigned long long)m, (unsigned long long)p, (unsigned long long)n);
        return true;
    }
    for (const auto &q : products)
        if (!fits(q.elements, q.size)) {
            mexErrMsgIdAndTxt("vemomex:tooLarge", "%s = %llu is too large (m = %llu, p = %llu, k = %d, n = %llu): each of p*p, m*m, k*k, m*n, p*n and k*n must be below 2^31%s.",
                              q.name, (unsigned long long)q.elements, (unsigned long long)m, (unsigned long long)p, k,
                              (unsigned long long)n, SIZE_MAX < UINT64_MAX ? ", and 8*p*p, 8*m*m and 8*k*k below 2^32" : "");
            return true;
        }
    return false;
}

/* Reads the eight inputs, echoes the parameters when verbose > 0, creates
 * Gamma (p x n) and the zero-filled Mu (k x n) and runs the solver on them.
 * Gamma goes to the first output; Mu to the second when it is asked for,
 * else it goes back to the host. */
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (rejected(nlhs, nrhs, prhs)) return;

    const double *D = mxGetPr(prhs[D_IN]);
    const double *X = mxGetPr(prhs[X_IN]);
    const double *DtX = mxGetPr(prhs[DTX_IN]);
    const double *G = mxGetPr(prhs[G_IN]);

    const double mut = mxGetScalar(prhs[MUT_IN]);
    const int k = dtoi(mxGetScalar(prhs[K_IN]));
    const double err = mxGetScalar(prhs[ERR_IN]);
    const int verbose = dtoi(mxGetScalar(prhs[VERBOSE_IN]));
    if (verbose > 0) {
        mexPrintf("mut=%f\n", mut);
        mexPrintf("k=%d\n", k);
        mexPrintf("err=%f\n", err);
        mexPrintf("verbose=%d\n", verbose);
    }

    const int m = (int)mxGetM(prhs[D_IN]);
    const int p = (int)mxGetN(prhs[D_IN]);
    const int n = (int)mxGetN(prhs[X_IN]);

    mxArray *Gamma = mxCreateDoubleMatrix(p, n, mxREAL);
    double *Gammap = mxGetPr(Gamma);
    mxArray *Mu = mxCreateDoubleMatrix(k, n, mxREAL);
    double *Mup = mxGetPr(Mu);

    vemocore(Gammap, Mup, D, X, DtX, G, mut, k, err, verbose, m, p, n);

    plhs[0] = Gamma;
    if (nlhs >= 2) plhs[1] = Mu;
    else mxDestroyArray(Mu);
}

#include "vemoutils.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <cblas.h>
#include <lapack.h>

#include "mex.h"

/* Offsets are formed in ptrdiff_t so that no product of two int overflows. */
static inline ptrdiff_t at(int row, int col, int ld)
{
    return (ptrdiff_t)row + (ptrdiff_t)col * ld;
}

/* ---- Loops ------------------------------------------------------------ */

/* M(row, col) = value */
void melementw(double *M, int row, int col, double value, int ld)
{
    M[at(row, col, ld)] = value;
}

/* M(row, i) = v[i] for i < n: the first n entries of a row */
void mroww(double *M, int row, int ld, const double *v, int n)
{
    for (int i = 0; i < n; i++) M[at(row, i, ld)] = v[i];
}

/* M(:, col) = v, all ld entries */
void mcolw(double *M, int col, int ld, const double *v)
{
    double *Mc = M + at(0, col, ld);
    for (int i = 0; i < ld; i++) Mc[i] = v[i];
}

/* v = +0.0 */
void zeros(double *v, int n)
{
    for (int i = 0; i < n; i++) v[i] = 0.0;
}

/* z = a*x + b*y, each product rounded on its own; z may be x or y */
void vadd(double *z, double a, const double *x, double b, const double *y, int n)
{
    for (int i = 0; i < n; i++) z[i] = a * x[i] + b * y[i];
}

/* y[i] = x[idx[i]] */
void vindexr(double *y, const double *x, const int *idx, int n)
{
    for (int i = 0; i < n; i++) y[i] = x[idx[i]];
}

/* y[idx[i]] = x[i]; the later of two equal indices wins */
void vindexw(double *y, const double *x, const int *idx, int n)
{
    for (int i = 0; i < n; i++) y[idx[i]] = x[i];
}

/* s[i] = +1 if x[i] >= 0 (so for -0 too), else -1 (so for NaN too) */
void vsign(double *s, const double *x, int n)
{
    for (int i = 0; i < n; i++) s[i] = x[i] >= 0.0 ? 1.0 : -1.0;
}

/* a if a < b, else b: ties and NaN give b */
double dmin(double a, double b)
{
    return a < b ? a : b;
}

/* ---- Index sets ------------------------------------------------------- */

/* 1 if value is among set[0 .. n-1], else 0.  Branch-free: every entry is
 * compared, so the scan vectorises and no match is mispredicted. */
static inline short member(int value, const int *set, int n)
{
    int hit = 0;
    for (int i = 0; i < n; i++) hit |= set[i] == value;
    return (short)hit;
}

short is_index_set_member(int value, const int *set, int n)
{
    return member(value, set, n);
}

/* out = the ascending list of 0 .. n-1 not in set[0 .. nset-1].  One linear
 * scan of the set per candidate; the empty set skips the scans. */
void index_set_complement(int *out, int n, const int *set, int nset)
{
    if (nset == 0) {
        for (int i = 0; i < n; i++) out[i] = i;
        return;
    }
    int w = 0;
    for (int i = 0; i < n; i++)
        if (!member(i, set, nset)) out[w++] = i;
}

/* ---- Conversions ------------------------------------------------------ */

/* Truncation toward zero to int; NaN and values whose truncation leaves the
 * int range give INT_MIN.  The comparisons are false for NaN. */
int dtoi(double x)
{
    if (x > -2147483649.0 && x < 2147483648.0) return (int)x;
    return INT_MIN;
}

/* h*f as a 32-bit product: wraps modulo 2^32 instead of overflowing, which
 * only happens for t outside the range the split is exact in. */
static inline int imul32(int h, int f)
{
    uint32_t u = (uint32_t)h * (uint32_t)f;
    return u <= (uint32_t)INT_MAX ? (int)u : -(int)(~u) - 1;
}

/* t = 3600*hours + 60*minutes + seconds.  The added hundredth guards the
 * truncation; for negative t every part is zero or negative. */
void sec2hms(double t, int *hours, int *minutes, double *seconds)
{
    *hours = dtoi(std::floor(t / 3600.0) + 0.01);
    t = t - (double)imul32(*hours, 3600);
    *minutes = dtoi(std::floor(t / 60.0) + 0.01);
    *seconds = t - (double)imul32(*minutes, 60);
}

/* ---- CBLAS ------------------------------------------------------------ */

/* v = M(:, col) */
void mcolr(double *v, const double *M, int col, int ld)
{
    cblas_dcopy(ld, M + at(0, col, ld), 1, v, 1);
}

/* dst(:, dcol) = src(:, scol), both with leading dimension ld */
void mcolcopy(double *dst, int dcol, const double *src, int scol, int ld)
{
    cblas_dcopy(ld, src + at(0, scol, ld), 1, dst + at(0, dcol, ld), 1);
}

/* Index of the first entry of largest magnitude; 0 when n <= 0 */
int vindexmax(const double *v, int n)
{
    return (int)cblas_idamax(n, v, 1);
}

/* y = a*x, x unchanged */
void vscalec(double *y, const double *x, double a, int n)
{
    cblas_dcopy(n, x, 1, y, 1);
    cblas_dscal(n, a, y, 1);
}

/* x = a*x */
void vscale(double *x, double a, int n)
{
    cblas_dscal(n, a, x, 1);
}

/* x'*y; 0 when n <= 0 */
double vdot(const double *x, const double *y, int n)
{
    return cblas_ddot(n, x, 1, y, 1);
}

/* y = A(:, 0:cols-1)*x with A of leading dimension rows; y is not read */
void mvprod(double *y, const double *A, int rows, int cols, const double *x)
{
    cblas_dgemv(CblasColMajor, CblasNoTrans, rows, cols, 1.0, A, rows, x, 1,
                0.0, y, 1);
}

/* ---- LAPACK ----------------------------------------------------------- */

/* x = L\b (trans 0) or L'\b (otherwise), L the leading n x n lower triangle
 * of a matrix with leading dimension ld.  dtrtrs solves in place, so b is
 * copied into a temporary first; on a zero diagonal it solves nothing and
 * x = b.  Its status is not needed. */
void solveltr(double *x, const double *L, int trans, const double *b, int n, int ld)
{
    double *B = (double *)mxMalloc((size_t)n * sizeof(double));
    const char uplo = 'L', tr = trans == 0 ? 'N' : 'T', diag = 'N';
    const lapack_int nrhs = 1;
    lapack_int info = 0;
    cblas_dcopy(n, b, 1, B, 1);
    LAPACK_dtrtrs(&uplo, &tr, &diag, &n, &nrhs, L, &ld, B, &ld, &info);
    cblas_dcopy(n, B, 1, x, 1);
    mxFree(B);
}

/* x = (L*L')\b by y = L\b, then x = L'\y */
void solvecholesky(double *x, const double *L, const double *b, int n, int ld)
{
    double *y = (double *)mxMalloc((size_t)n * sizeof(double));
    solveltr(y, L, 0, b, n, ld);
    solveltr(x, L, 1, y, n, ld);
    mxFree(y);
}

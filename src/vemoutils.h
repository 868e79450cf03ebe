/* Vector, matrix and index-set helpers of the solver.
 *
 * Arrays are column-major doubles with their dimensions passed beside them;
 * element (r, c) of a matrix with leading dimension ld is M[r + c*ld].
 * Counts and indices are signed 32-bit; a length of zero or less does
 * nothing.  The destination comes first. */
#ifndef VEMOUTILS_H
#define VEMOUTILS_H

/* Loops, no calls */
void melementw(double *M, int row, int col, double value, int ld); /* M(row,col) = value */
void mroww(double *M, int row, int ld, const double *v, int n);    /* M(row,0:n-1) = v */
void mcolw(double *M, int col, int ld, const double *v);           /* M(:,col) = v */
void zeros(double *v, int n);                                      /* v = +0 */
void vadd(double *z, double a, const double *x, double b, const double *y,
          int n);                                                  /* z = a*x + b*y */
void vindexr(double *y, const double *x, const int *idx, int n);   /* y = x(idx) */
void vindexw(double *y, const double *x, const int *idx, int n);   /* y(idx) = x */
void vsign(double *s, const double *x, int n);                     /* s = x >= 0 ? 1 : -1 */
double dmin(double a, double b);                                   /* a < b ? a : b */

/* Index sets */
short is_index_set_member(int value, const int *set, int n);       /* value in set(0:n-1) */
void index_set_complement(int *out, int n, const int *set,
                          int nset);                               /* out = (0:n-1) \ set */

/* Conversions */
int dtoi(double x);                          /* trunc(x), or INT_MIN if NaN or out of range */
void sec2hms(double t, int *hours, int *minutes, double *seconds); /* t = 3600h + 60m + s */

/* CBLAS */
void mcolr(double *v, const double *M, int col, int ld);           /* v = M(:,col) */
void mcolcopy(double *dst, int dcol, const double *src, int scol,
              int ld);                                             /* dst(:,dcol) = src(:,scol) */
int vindexmax(const double *v, int n);                             /* first argmax |v| */
void vscalec(double *y, const double *x, double a, int n);         /* y = a*x */
void vscale(double *x, double a, int n);                           /* x = a*x */
double vdot(const double *x, const double *y, int n);              /* x'*y */
void mvprod(double *y, const double *A, int rows, int cols,
            const double *x);                                      /* y = A(:,0:cols-1)*x */

/* LAPACK, with temporaries from the host allocator */
void solveltr(double *x, const double *L, int trans, const double *b, int n,
              int ld);                                             /* x = L\b or L'\b */
void solvecholesky(double *x, const double *L, const double *b, int n,
                   int ld);                                        /* x = (L*L')\b */

#endif

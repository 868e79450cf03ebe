#include "vemocore.h"

#include <cmath>
#include <cstddef>
#include <ctime>
#include <limits>
#include <type_traits>

#if defined(__SSE2_MATH__)
#include <emmintrin.h>
#endif

#include "mex.h"
#include "vemoutils.h"

/* The twenty work buffers, taken once per call in this order. */
struct Work {
    double *gamma; /* p: coefficients of the current signal */
    double *xhat;  /* m: approximation D*gamma */
    double *Gg;    /* p: G*gamma, updated step by step */
    double *r;     /* m: residual x - xhat */
    int *active;   /* k: active atoms in order of selection */
    int *inactive; /* p: the other atoms, ascending */
    double *c;     /* p: correlations of every atom with the residual */
    double *cA;    /* p: correlations of the active atoms */
    double *cI;    /* p: correlations of the inactive atoms */
    double *sA;    /* p: signs of cA */
    double *z;     /* p: (L*L') \ sA */
    double *wA;    /* p: weights of the equiangular direction */
    double *uA;    /* m: equiangular vector DA*wA */
    double *a;     /* p: GA*wA, change of each correlation per unit step */
    double *t;     /* k: active coefficients */
    double *L;     /* k*k: Cholesky factor, leading dimension k */
    double *gA;    /* k: G(active, atom) */
    double *v;     /* k: new row of L */
    double *DA;    /* m*m: columns of D of the active atoms */
    double *GA;    /* p*p: columns of G of the active atoms */
};

/* Block of len elements of type T; the length is an int product, the byte
 * count is formed in size_t. */
template <class T> static T *take(int len)
{
    return (T *)mxMalloc((size_t)len * sizeof(T));
}

static void work_alloc(Work *w, int m, int p, int k)
{
    w->gamma = take<double>(p);
    w->xhat = take<double>(m);
    w->Gg = take<double>(p);
    w->r = take<double>(m);
    w->active = take<int>(k);
    w->inactive = take<int>(p);
    w->c = take<double>(p);
    w->cA = take<double>(p);
    w->cI = take<double>(p);
    w->sA = take<double>(p);
    w->z = take<double>(p);
    w->wA = take<double>(p);
    w->uA = take<double>(m);
    w->a = take<double>(p);
    w->t = take<double>(k);
    w->L = take<double>(k * k);
    w->gA = take<double>(k);
    w->v = take<double>(k);
    w->DA = take<double>(m * m);
    w->GA = take<double>(p * p);
}

static void work_free(Work *w)
{
    mxFree(w->gamma); mxFree(w->xhat); mxFree(w->Gg); mxFree(w->r);
    mxFree(w->active); mxFree(w->inactive); mxFree(w->c); mxFree(w->cA);
    mxFree(w->cI); mxFree(w->sA); mxFree(w->z); mxFree(w->wA);
    mxFree(w->uA); mxFree(w->a); mxFree(w->t); mxFree(w->L);
    mxFree(w->gA); mxFree(w->v); mxFree(w->DA); mxFree(w->GA);
}

/* gam = dmin(gam, q) when q > 0, else gam unchanged: formed as a select
 * rather than a branch, which the signs of the quotients would mispredict. */
static inline double take_positive(double gam, double q)
{
    const double g = dmin(gam, q);
    return q > 0 ? g : gam;
}

/* Step length of a step that does not fill the active set: the smallest
 * positive gam at which an inactive correlation c[l] - gam*a[l] meets
 * +-(C - gam*AA), capped by C/AA, where the active correlations reach zero.
 * Non-positive and NaN quotients are passed over; a tie replaces the
 * running minimum. */
static double steplength(const double *c, const double *a, const int *inactive,
                         int ninactive, double C, double AA)
{
    double gam = HUGE_VAL;
    int q = 0;
#if defined(__SSE2_MATH__)
    /* Two atoms at a time: their four quotients by two packed divisions,
     * each lane rounded as the scalar division, then taken into the
     * minimum one by one in the scalar order. */
    const __m128d Cv = _mm_set1_pd(C), AAv = _mm_set1_pd(AA);
    for (; q + 2 <= ninactive; q += 2) {
        const int l0 = inactive[q], l1 = inactive[q + 1];
        const __m128d cl = _mm_set_pd(c[l1], c[l0]);
        const __m128d al = _mm_set_pd(a[l1], a[l0]);
        const __m128d q1 = _mm_div_pd(_mm_sub_pd(Cv, cl), _mm_sub_pd(AAv, al));
        const __m128d q2 = _mm_div_pd(_mm_add_pd(Cv, cl), _mm_add_pd(AAv, al));
        gam = take_positive(gam, _mm_cvtsd_f64(q1));
        gam = take_positive(gam, _mm_cvtsd_f64(q2));
        gam = take_positive(gam, _mm_cvtsd_f64(_mm_unpackhi_pd(q1, q1)));
        gam = take_positive(gam, _mm_cvtsd_f64(_mm_unpackhi_pd(q2, q2)));
    }
#endif
    for (; q < ninactive; q++) {
        const int l = inactive[q];
        gam = take_positive(gam, (C - c[l]) / (AA - a[l]));
        gam = take_positive(gam, (C + c[l]) / (AA + a[l]));
    }
    return dmin(gam, C / AA);
}

/* Least-angle regression of signal i (x = X(:,i), its correlations
 * DtXi = D'*x), in the plain form where no atom leaves the active set.
 *
 * Step j selects the inactive atom of largest |c|, c = D'x - G*gamma, and
 * records Mu(j,i) = C/||r||.  It stops when mut > C/||r||, err > ||r||, or
 * the new atom is numerically dependent on the active ones (1 - v'v < 1e-14,
 * v = L \ G(active, atom), as if every atom had unit norm).  Otherwise it
 * grows L by one row, takes the equiangular direction wA = AA*(L*L')\sA,
 * AA = 1/sqrt(sA'*(L*L')\sA), and moves gamma by gam*wA: to the next
 * breakpoint, or on the step that fills the set to k atoms, to the
 * least-squares fit gam = C/AA.
 *
 * The set never grows past min(p, m) atoms, the capacity of the buffers; in
 * exact arithmetic the dependence test stops there anyway.
 *
 * On entry gamma, xhat and Gg are zero, r = x and inactive = 0 .. p-1. */
static void lars(const Work *w, double *Mu, const double *D, const double *x,
                 const double *DtXi, const double *G, double mut, int k,
                 double err, int m, int p, int i)
{
    for (int j = 0; j < k; j++) {
        /* Correlations and selection; ties go to the lowest atom. */
        vadd(w->c, -1.0, w->Gg, 1.0, DtXi, p);
        vindexr(w->cI, w->c, w->inactive, p - j);
        const int atom = w->inactive[vindexmax(w->cI, p - j)];
        const double C = std::fabs(w->c[atom]);
        const double rn = std::sqrt(vdot(w->r, w->r, m));

        melementw(Mu, j, i, C / rn, k);
        if (mut > C / rn) return;
        if (err > rn) return;
        if (j >= p || j >= m) return; /* no room for another atom */

        /* Cholesky factor of the active Gram submatrix, unit diagonal. */
        if (j == 0) {
            melementw(w->L, 0, 0, 1.0, k);
        } else {
            vindexr(w->gA, G + (ptrdiff_t)atom * p, w->active, j);
            solveltr(w->v, w->L, 0, w->gA, j, k);
            mroww(w->L, j, k, w->v, j);
            const double vv = vdot(w->v, w->v, j);
            if (1e-14 > 1.0 - vv) return;
            melementw(w->L, j, j, std::sqrt(1.0 - vv), k);
        }

        w->active[j] = atom;
        const int next = j + 1;
        index_set_complement(w->inactive, p, w->active, next);
        vindexr(w->cA, w->c, w->active, next);
        mcolcopy(w->DA, j, D, atom, m);
        mcolcopy(w->GA, j, G, atom, p);

        /* Equiangular direction. */
        vsign(w->sA, w->cA, next);
        solvecholesky(w->z, w->L, w->sA, next, k);
        const double AA = 1.0 / std::sqrt(vdot(w->z, w->sA, next));
        vscalec(w->wA, w->z, AA, next);
        mvprod(w->uA, w->DA, m, next, w->wA);

        double gam;
        if (next == k) {
            gam = C / AA;
        } else {
            mvprod(w->a, w->GA, p, next, w->wA);
            gam = steplength(w->c, w->a, w->inactive, p - next, C, AA);
        }

        /* Move along the direction; the residual is formed anew. */
        vadd(w->xhat, 1.0, w->xhat, gam, w->uA, m);
        vadd(w->r, 1.0, x, -1.0, w->xhat, m);
        vindexr(w->t, w->gamma, w->active, next);
        vadd(w->t, 1.0, w->t, gam, w->wA, next);
        vindexw(w->gamma, w->t, w->active, next);
        if (next != k) vadd(w->Gg, 1.0, w->Gg, gam, w->a, p);
    }
}

/* Seconds from clock reading t0 to t1.  The difference is taken modulo the
 * width of clock_t and read as signed, so a span across a wrap of a 32-bit
 * reading is still measured right. */
static double span(clock_t t0, clock_t t1)
{
    typedef std::make_unsigned<clock_t>::type uclock;
    const uclock d = (uclock)t1 - (uclock)t0;
    const clock_t s = d <= (uclock)std::numeric_limits<clock_t>::max()
                          ? (clock_t)d
                          : (clock_t)(-(clock_t)(~d) - 1);
    return (double)s / (double)CLOCKS_PER_SEC;
}

/* After signal i of n: once verbose seconds have passed since *last, print
 * the count and the remaining time, charging each signal still to come the
 * mean time of those done. */
static void progress(int i, int n, int verbose, clock_t t0, clock_t *last)
{
    if (verbose <= 0) return;
    const double interval = span(*last, clock());
    if (interval < (double)verbose) return;
    *last = clock();
    const double elapsed = span(t0, *last);
    const double remaining = (double)(n - 1 - i) / (double)(i + 1) * elapsed;
    int hours, minutes;
    double seconds;
    sec2hms(remaining, &hours, &minutes, &seconds);
    mexPrintf("VEMO: Signal %d/%d, estimated time remaining (hh:mm:s): "
              "%02d:%02d:%05.2f\n",
              i + 1, n, hours, minutes, seconds);
    mexEvalString("drawnow;");
}

void vemocore(double *Gamma, double *Mu, const double *D, const double *X,
              const double *DtX, const double *G, double mut, int k, double err,
              int verbose, int m, int p, int n)
{
    Work w;
    work_alloc(&w, m, p, k);
    const clock_t t0 = clock();
    clock_t last = t0;

    const double *x = X, *DtXi = DtX;
    for (int i = 0; i < n; i++, x += m, DtXi += p) {
        zeros(w.gamma, p);
        zeros(w.xhat, m);
        zeros(w.Gg, p);
        mcolr(w.r, X, i, m);
        index_set_complement(w.inactive, p, w.active, 0);
        if (k >= 1 && p >= 1) /* with no atom there is nothing to select */
            lars(&w, Mu, D, x, DtXi, G, mut, k, err, m, p, i);
        mcolw(Gamma, i, p, w.gamma);
        progress(i, n, verbose, t0, &last);
    }
    work_free(&w);
}

/* Solver core: least-angle regression of a batch of signals. */
#ifndef VEMOCORE_H
#define VEMOCORE_H

/* Codes columns 0 .. n-1 of X (m x n) over the dictionary D (m x p) from
 * DtX = D'*X (p x n) and G = D'*D (p x p), with at most k atoms per signal.
 * Writes every column of Gamma (p x n) and, for every step begun, one entry
 * of Mu (k x n); Mu must come in zero-filled.  verbose > 0 prints a progress
 * line at most every verbose seconds. */
void vemocore(double *Gamma, double *Mu, const double *D, const double *X,
              const double *DtX, const double *G, double mut, int k, double err,
              int verbose, int m, int p, int n);

#endif

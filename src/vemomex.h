/* MEX gateway of vemomex:
 *
 *   [Gamma, Mu] = vemomex(D, X, DtX, G, mut, k, err, verbose)
 *
 * D (m x p) the dictionary of unit-norm atoms, X (m x n) the signals,
 * DtX = D'*X and G = D'*D; mut, k, err and verbose scalars.  Gamma (p x n)
 * holds the coefficients of every signal, Mu (k x n) the ratio of the
 * largest correlation to the residual norm at the start of every step.
 * The entry point is mexFunction, declared by the host's mex.h. */
#ifndef VEMOMEX_H
#define VEMOMEX_H

#include "mex.h"

#endif

## [Gamma, Mu] = vemomex (D, X, DtX, G, mut, k, err, verbose)
##
## Sparse-codes every column of X over the dictionary D by least-angle
## regression in its plain form (an atom once selected never leaves the
## active set), single-threaded.
##
## Inputs (all real, full, double):
##   D        m x p dictionary, one atom per column; atoms must have unit norm
##   X        m x n signals, one per column
##   DtX      p x n, D' * X
##   G        p x p, D' * D
##   mut      stop a signal when max |correlation| / norm(residual) < mut
##   k        at most k atoms per signal (truncated toward zero, >= 0)
##   err      stop a signal when norm(residual) < err
##   verbose  > 0: echo the parameters and print a progress line at most
##            every verbose seconds of processor time (truncated toward zero)
##
## Outputs:
##   Gamma    p x n coefficients; zero for atoms never selected
##   Mu       k x n; Mu(j, i) is max |correlation| / norm(residual) at the
##            start of step j of signal i; rows of steps never begun are 0
##
## A signal stops when it has k atoms (its last step goes to the
## least-squares fit on them), by the mut or err test at the start of a
## step, or when the next atom is numerically dependent on the active ones.
##
## Example:
##   D = randn (64, 256);  D = D ./ sqrt (sum (D .^ 2));
##   X = D(:, 1:3) * [1; -2; 0.5] + 0.01 * randn (64, 1);
##   [Gamma, Mu] = vemomex (D, X, D' * X, D' * D, 0, 8, 1e-3, 0);
##   find (Gamma)'
##
## This file holds the help text; the function itself is the compiled
## module vemomex.mex (Octave) or vemomex.mexa64 (MATLAB).

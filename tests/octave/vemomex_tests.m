## Tests of the Octave module, run with test ("vemomex_tests.m").
## The dictionary D = I makes the path known in closed form: for
## x = [3; -1; 2; 0.5] atoms enter as 0, 2, 1, 3 (1-based 1, 3, 2, 4), and
## with k = 4 the last step reaches x itself.
1;

%!function [D, X, DtX, G] = problem (m, p, n, seed)
%!  rand ("seed", seed); randn ("seed", seed);
%!  D = randn (m, p);  D = D ./ sqrt (sum (D .^ 2, 1));
%!  X = zeros (m, n);
%!  for i = 1:n
%!    X(:, i) = D(:, randperm (p, 3)) * (1 + rand (3, 1)) + 0.01 * randn (m, 1);
%!  endfor
%!  DtX = D' * X;  G = D' * D;
%!endfunction

%!test
%! D = eye (4);  x = [3; -1; 2; 0.5];
%! [Gamma, Mu] = vemomex (D, x, D' * x, D' * D, 0, 4, 0, 0);
%! assert (Gamma, x, 1e-14);
%! assert (Mu, [3/sqrt(14.25); 2/sqrt(9.25); 1/sqrt(3.25); 0.5], 1e-14);
%! [Gamma, Mu] = vemomex (D, x, D' * x, D' * D, 0.6, 4, 0, 0);  # stops at step 2
%! assert (Gamma, [2; 0; 1; 0], 1e-14);
%! assert (Mu(4), 0);

## Parameter lines, byte for byte, and none unless verbose >= 1.
%!test
%! [D, X, DtX, G] = problem (6, 9, 4, 1);
%! out = evalc ("[Gamma, Mu] = vemomex (D, X, DtX, G, 0.5, 3.9, 0.000000001, 1);");
%! assert (out, "mut=0.500000\nk=3\nerr=0.000000\nverbose=1\n");
%! assert (size (Mu), [3 4]);
%! out = evalc ("vemomex (D, X, DtX, G, 0.5, 2, 0, 2.7);");
%! assert (out, "mut=0.500000\nk=2\nerr=0.000000\nverbose=2\n");
%! for v = {0, 0.9, -1, NaN, Inf, -Inf, 2147483648}
%!   assert (evalc ("vemomex (D, X, DtX, G, 0, 2, 0, v{1});"), "");
%! endfor
%! out = evalc ("vemomex (D, X, DtX, G, 0, int8 (2), 0, true);");
%! assert (out, "mut=0.000000\nk=2\nerr=0.000000\nverbose=1\n");

## Shapes: no signals, k = 0, and the number of outputs.
%!test
%! [D, X, DtX, G] = problem (6, 9, 4, 2);
%! [Gamma, Mu] = vemomex (D, zeros (6, 0), zeros (9, 0), G, 0, 2, 0, 0);
%! assert (size (Gamma), [9 0]);  assert (size (Mu), [2 0]);
%! [Gamma, Mu] = vemomex (D, X, DtX, G, 0, -0.5, 0, 0);
%! assert (Gamma, zeros (9, 4));  assert (size (Mu), [0 4]);
%! Gamma1 = vemomex (D, X, DtX, G, 0, 3, 0, 0);
%! vemomex (D, X, DtX, G, 0, 3, 0, 0);
%! assert (ans, Gamma1);
%! [Gamma2, Mu2] = vemomex (D, X, DtX, G, 0, 3, 0, 0);
%! assert (Gamma2, Gamma1);
%! assert (all (sum (Gamma2 != 0) == 3));

## Every signal that reaches k atoms ends at the least-squares fit on them.
%!test
%! [D, X, DtX, G] = problem (20, 50, 30, 3);
%! Gamma = vemomex (D, X, DtX, G, 0, 5, 0, 0);
%! for i = 1:columns (X)
%!   A = find (Gamma(:, i));
%!   assert (numel (A), 5);
%!   assert (Gamma(A, i), D(:, A) \ X(:, i), 1e-10);
%! endfor

## Thresholds that are NaN or infinite pass through.
%!test
%! [D, X, DtX, G] = problem (6, 9, 3, 4);
%! [Gamma, Mu] = vemomex (D, X, DtX, G, NaN, 2, NaN, 0);
%! assert (all (sum (Gamma != 0) == 2));
%! [Gamma, Mu] = vemomex (D, X, DtX, G, 0, 2, Inf, 0);
%! assert (Gamma, zeros (9, 3));  assert (all (Mu(1, :) > 0));  assert (Mu(2, :), zeros (1, 3));

## Bad data and empty sizes in the real host (also run under valgrind):
## NaN in X makes Mu NaN and the coefficients still reach x; Inf in X makes
## Mu 0; k far beyond p stops at step p; empty dimensions give empty or
## zero outputs.
%!test
%! D = eye (4);  x = [3; -1; 2; 0.5];  xn = x;  xn(2) = NaN;  xi = x;  xi(2) = Inf;
%! [Gamma, Mu] = vemomex (D, xn, x, D, 0.6, 4, 1e9, 0);
%! assert (Gamma, x, 1e-14);  assert (all (isnan (Mu)));
%! [Gamma, Mu] = vemomex (D, xi, x, D, 0, 4, 0, 0);
%! assert (Gamma, x, 1e-14);  assert (Mu, zeros (4, 1));
%! [Gamma, Mu] = vemomex (D, x, x, D, 0, 1000, 0, 0);
%! assert (Gamma, x, 1e-14);  assert (size (Mu), [1000 1]);  assert (Mu(6:end), zeros (995, 1));
%! [Gamma, Mu] = vemomex (zeros (0, 3), zeros (0, 2), [1 0; -2 0; 0 0], zeros (3), 0, 2, 0, 0);
%! assert (Gamma, zeros (3, 2));  assert (Mu(1, 1), Inf);  assert (isnan (Mu(1, 2)));  assert (Mu(2, :), [0 0]);
%! [Gamma, Mu] = vemomex (zeros (4, 0), [x x], zeros (0, 2), [], 0, 3, 0, 0);
%! assert (size (Gamma), [0 2]);  assert (Mu, zeros (3, 2));
%! [Gamma, Mu] = vemomex ([], zeros (0, 2), zeros (0, 2), [], 0, 2, 0, 0);
%! assert (size (Gamma), [0 2]);  assert (Mu, zeros (2, 2));
%! [Gamma, Mu] = vemomex (D, zeros (4, 0), zeros (4, 0), D, 0, 3, 0, 0);
%! assert (size (Gamma), [4 0]);  assert (size (Mu), [3 0]);

## Bad calls fail with their identifiers and leave the session working.
%!shared D, X, DtX, G
%! [D, X, DtX, G] = problem (6, 9, 4, 5);
%!error <takes 8 inputs> vemomex (D, X, DtX, G, 0, 2, 0)
%!error id=vemomex:nrhs vemomex ()
%!error id=vemomex:nlhs [a, b, c] = vemomex (D, X, DtX, G, 0, 2, 0, 0)
%!error id=vemomex:notRealDouble vemomex (single (D), X, DtX, G, 0, 2, 0, 0)
%!error id=vemomex:notRealDouble vemomex (D, complex (X), DtX, G, 0, 2, 0, 0)
%!error id=vemomex:notRealDouble vemomex (D, X, sparse (DtX), G, 0, 2, 0, 0)
%!error id=vemomex:notRealDouble vemomex (D, X, DtX, int32 (G), 0, 2, 0, 0)
%!error id=vemomex:size vemomex (D, X(1:5, :), DtX, G, 0, 2, 0, 0)
%!error id=vemomex:size vemomex (D, X, DtX', G, 0, 2, 0, 0)
%!error id=vemomex:size vemomex (D, X, DtX, G(:, 1:8), 0, 2, 0, 0)
%!error id=vemomex:notScalar vemomex (D, X, DtX, G, [0 0], 2, 0, 0)
%!error id=vemomex:notScalar vemomex (D, X, DtX, G, 0, [], 0, 0)
%!error id=vemomex:notScalar vemomex (D, X, DtX, G, 0, 2, "e", 0)
%!error id=vemomex:notScalar vemomex (D, X, DtX, G, 0, 2, 0, 1i)
%!error id=vemomex:k vemomex (D, X, DtX, G, 0, -1, 0, 0)
%!error id=vemomex:k vemomex (D, X, DtX, G, 0, NaN, 0, 0)
%!error id=vemomex:tooLarge vemomex (D, X, DtX, G, 0, 46341, 0, 0)
%!error id=vemomex:notRealDouble vemomex ({D}, X, DtX, G, 0, 2, 0, 0)
%!error id=vemomex:notRealDouble vemomex (D, X, DtX, G != 0, 0, 2, 0, 0)
%!error id=vemomex:notScalar vemomex (D, X, DtX, G, struct (), 2, 0, 0)
%!error id=vemomex:notScalar vemomex (D, X, DtX, G, 0, @sin, 0, 0)
%!error id=vemomex:notScalar vemomex (D, X, DtX, G, 0, {2}, 0, 0)
%!error id=vemomex:k vemomex (D, X, DtX, G, 0, uint64 (2) ^ 63, 0, 0)
%!test
%! out = evalc ("try, vemomex (D, X, DtX, G, 0, -1, 0, 1); catch, end");
%! assert (out, "");
%! assert (size (vemomex (D, X, DtX, G, 0, 2, 0, 0)), [9 4]);

## A batch that runs longer than verbose seconds prints progress lines.
%!test
%! [D, X, DtX, G] = problem (64, 256, 500, 6);
%! t = cputime ();  vemomex (D, X, DtX, G, 0, 16, 0, 0);  t = cputime () - t;
%! reps = max (1, ceil (2.5 / max (t, 1e-3)));
%! n = reps * 500;
%! out = evalc ("vemomex (D, repmat (X, 1, reps), repmat (DtX, 1, reps), G, 0, 16, 0, 1);");
%! lines = strsplit (strtrim (out), "\n");
%! assert (lines(1:4), {"mut=0.000000", "k=16", "err=0.000000", "verbose=1"});
%! assert (numel (lines) >= 5);
%! pat = sprintf ('^VEMO: Signal \\d+/%d, estimated time remaining \\(hh:mm:s\\): \\d\\d:\\d\\d:\\d\\d\\.\\d\\d$', n);
%! assert (all (! cellfun (@isempty, regexp (lines(5:end), pat))));

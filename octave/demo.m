## Demo: sparse-code a batch of synthetic signals over a random dictionary.
## Run by ./run demo, which puts the built module on the path first.
m = 64; p = 256; k = 8; n = 40000; s = 5;
rand ("seed", 1); randn ("seed", 1);
D = randn (m, p);  D = D ./ sqrt (sum (D .^ 2, 1));      # unit-norm atoms
support = zeros (s, n);  X = zeros (m, n);
for i = 1:n
  support(:, i) = sort (randperm (p, s))';
  X(:, i) = D(:, support(:, i)) * ((1 + rand (s, 1)) .* sign (randn (s, 1)));
endfor
X += 0.01 * randn (m, n);
printf ("Coding %d signals of length %d over %d atoms, at most %d atoms each\n", n, m, p, k);
tic;
[Gamma, Mu] = vemomex (D, X, D' * X, D' * D, 1e-3, k, 1e-2, 1);
t = toc;
atoms = sum (Gamma != 0);
relres = sqrt (sum ((X - D * Gamma) .^ 2)) ./ sqrt (sum (X .^ 2));
found = 0;
for i = 1:n
  found += all (ismember (support(:, i), find (Gamma(:, i))));
endfor
printf ("%.2f s, %.0f signals per second\n", t, n / t);
printf ("atoms per signal: mean %.2f, min %d, max %d\n", mean (atoms), min (atoms), max (atoms));
printf ("relative residual: median %.2e, max %.2e\n", median (relres), max (relres));
printf ("true support found in %.1f%% of the signals\n", 100 * found / n);

#!/usr/bin/env Rscript
# Reference values from R for the exact tests, the hypergeometric
# distribution, the one-dimensional minimiser and ranks.  Run once with
#   Rscript make_r.R r_ref.tsv
# the output is committed; the unit tests read it and do not need R.
#
# Columns as in mpmath_ref.tsv: function, arguments (comma-separated),
# expected value, relative tolerance, absolute tolerance.
args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args)) args[1] else "r_ref.tsv"
rows <- character(0)
add <- function(fn, a, v, rtol, atol = 0) {
  rows <<- c(rows, sprintf("%s\t%s\t%s\t%g\t%g", fn,
    paste(sprintf("%.17g", a), collapse = ","), sprintf("%.17g", v), rtol, atol))
}

# Fisher's exact test (two-sided); tables with distinct probabilities, so
# R's 1e-7 tie tolerance and ours (1e-8) count the same tables
tabs <- list(c(3,1,1,3), c(0,0,0,0), c(0,0,5,7), c(10,2,3,15), c(1,9,11,3),
  c(20,30,25,10), c(2,0,0,2), c(7,12,0,9), c(100,80,70,120), c(3,50,40,2),
  c(12,5,9,7), c(0,10,10,0), c(1,1,1,1), c(5,0,0,0), c(50,48,47,55),
  c(35,2,17,89), c(400,395,401,390))
for (t in tabs) {
  p <- if (sum(t) == 0 || min(t[1]+t[2], t[3]+t[4], t[1]+t[3], t[2]+t[4]) == 0) 1 else
    fisher.test(matrix(t, 2, byrow = TRUE))$p.value
  add("fisher", t, min(1, p), 1e-9, 1e-15)
}

# hypergeometric distribution: phyper(x, NR, NB, n)
hy <- list(c(1,5,5,4), c(0,5,5,4), c(4,5,5,4), c(3,10,7,8), c(10,30,40,25),
  c(2,100,900,50), c(40,100,900,50), c(0,1000,1000,10), c(600,1000,1000,1000),
  c(15,20,5,18))
for (h in hy) {
  add("phyperL", h, phyper(h[1], h[2], h[3], h[4]), 1e-13)
  add("phyperU", h, phyper(h[1], h[2], h[3], h[4], lower.tail = FALSE), 1e-13, 1e-300)
}

# binomial probabilities
for (b in list(c(3,10,0.5), c(7,30,0.1), c(0,5,0.3), c(5,5,0.3), c(250,1000,0.25)))
  add("dbinom", b, dbinom(b[1], b[2], b[3]), 1e-13)

# the 2x2 statistic of the collapsing test, checked against chisq.test
# (R caps the Yates correction at |O - E|; tables with |O - E| >= 0.5 only)
for (t in list(c(20,12,8,30), c(50,40,30,60), c(5,9,12,6))) {
  s <- suppressWarnings(chisq.test(matrix(t, 2, byrow = TRUE), correct = TRUE)$statistic)
  add("test2x2Yates", t, s, 1e-12)
  s <- suppressWarnings(chisq.test(matrix(t, 2, byrow = TRUE), correct = FALSE)$statistic)
  add("test2x2", t, s, 1e-12)
}

# optimize(): function id, lower, upper, tol -> abscissa
f1 <- function(x) (x - 2)^2
f2 <- function(x) sin(x)
f3 <- function(x) abs(x - 0.3) + 0.1 * x^2
f4 <- function(x) x * log(x) - x / 3
f5 <- function(x) exp(x) - 4 * x
fs <- list(f1, f2, f3, f4, f5)
cases <- list(c(1,0,5,1e-5), c(2,0,2*pi,1e-8), c(3,-1,1,1e-6), c(4,0.01,3,1e-7),
  c(5,-1,4,1e-4), c(1,2.5,7,1e-5))
for (cs in cases) {
  r <- optimize(fs[[cs[1]]], c(cs[2], cs[3]), tol = cs[4])$minimum
  add("brent", cs, r, 0, 1e-12)
}

# ranks of absolute values: id, tie rule (0 min, 1 average, 2 max), position
vx <- list(c(3, -1, 2), c(1, -1, 2), c(5, 5, 5, 5), c(0.5, -2, 2, 0, -0.5, 7, 2, 1e-3, 0))
for (k in seq_along(vx)) for (tie in 0:2) {
  m <- c("min", "average", "max")[tie + 1]
  r <- rank(abs(vx[[k]]), ties.method = m)
  for (i in seq_along(r)) add("rank", c(k - 1, tie, i - 1), r[i], 0, 0)
}

writeLines(c("# function\targuments\texpected\trtol\tatol", rows), out)

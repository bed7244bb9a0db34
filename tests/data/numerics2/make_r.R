# Reference values from R (run once: Rscript make_r.R; needs r-cran-mvtnorm).
# Writes pmvnorm_ref.tsv, integrate_ref.tsv and padjust_ref.tsv.
library(mvtnorm)

# Multivariate normal probabilities of the centred cube [-x, x]^n.
# Matrices: eq(rho) equicorrelation, ar(rho) rho^|i-j|, dup(rho) eq with the
# last variable a copy of the first.
mk <- function(kind, n, rho) {
  if (kind == "eq") { S <- matrix(rho, n, n); diag(S) <- 1 }
  else if (kind == "ar") S <- rho^abs(outer(1:n, 1:n, "-"))
  else if (kind == "dup") { S <- matrix(rho, n, n); diag(S) <- 1; S[n, 1] <- S[1, n] <- 1 }
  S
}
cases <- list(
  list("eq", 1, 0, 1.959964), list("eq", 2, 0.5, 1.5), list("eq", 2, -0.7, 2),
  list("eq", 2, 0.95, 0.8), list("ar", 2, 0.3, 2.5),
  list("eq", 3, 0.5, 2), list("ar", 3, 0.8, 1.5), list("eq", 4, 0.3, 2.2),
  list("ar", 5, 0.6, 2.5), list("eq", 6, 0.7, 2), list("ar", 8, 0.5, 2.7),
  list("eq", 10, 0.4, 2.5), list("ar", 12, 0.9, 2), list("eq", 20, 0.6, 3),
  list("dup", 3, 0.4, 2), list("dup", 5, 0.3, 2.2))
out <- c("# kind\tn\trho\tx\tvalue\terror")
for (cs in cases) {
  S <- mk(cs[[1]], cs[[2]], cs[[3]]); n <- cs[[2]]; x <- cs[[4]]
  set.seed(7)
  r <- pmvnorm(lower = rep(-x, n), upper = rep(x, n), sigma = S,
               algorithm = GenzBretz(maxpts = 25000, abseps = 0.001, releps = 0))
  out <- c(out, sprintf("%s\t%d\t%.17g\t%.17g\t%.17g\t%.6g", cs[[1]], n, cs[[3]], x,
                        r[1], attr(r, "error")))
}
writeLines(out, "pmvnorm_ref.tsv")

# Adaptive quadrature: integrand name, bounds, subdivisions, tolerances
fs <- list(
  sq = function(t) t * t, expm = function(t) exp(-t), gauss = function(t) exp(-t * t),
  inv = function(t) 1 / t, invsqrt = function(t) 1 / sqrt(t),
  logsqrt = function(t) log(t) * sqrt(t), sinc = function(t) sin(t) / t,
  cauchyish = function(t) 1 / ((t + 1) * sqrt(t)), expp = function(t) exp(t),
  poly31 = function(t) t^31 + 3 * t^30, osc = function(t) cos(50 * t) * exp(-t),
  pow15 = function(t) t^-1.5, absp = function(t) abs(t - 0.3)^-0.9,
  sin = function(t) sin(t), log = function(t) log(t))
qc <- list(
  list("sq", 0, 1, 100, 1.220703125e-4), list("expm", 0, Inf, 100, 1.220703125e-4),
  list("gauss", -Inf, Inf, 100, 1.220703125e-4), list("inv", 0, 1, 100, 1.220703125e-4),
  list("invsqrt", 0, 1, 100, 1.220703125e-4), list("logsqrt", 0, 1, 100, 1.220703125e-4),
  list("sinc", 0, 200, 100, 1.220703125e-4), list("cauchyish", 0, Inf, 100, 1.220703125e-4),
  list("expp", -Inf, 0, 100, 1.220703125e-4), list("sq", 0, 1, 1, 1.220703125e-4),
  list("sinc", 0, 200, 1, 1.220703125e-4), list("poly31", -1, 1, 100, 1.220703125e-4),
  list("expm", 0, 40, 500, 1.220703125e-4), list("sinc", 0, 1000, 10, 1.220703125e-4),
  list("osc", 0, 40, 2000, 1e-10), list("gauss", -Inf, 1, 100, 1e-12),
  list("expm", 0, 40, 2000, 1.2e-14), list("pow15", 0, 1, 100, 1.220703125e-4),
  list("absp", 0, 1, 100, 1e-14), list("sin", 0, Inf, 100, 1.220703125e-4),
  list("log", 0, Inf, 100, 1.220703125e-4))
codes <- c("OK", "maximum number of subdivisions reached", "roundoff error was detected",
  "extremely bad integrand behavior", "roundoff error is detected in the extrapolation table",
  "the integral is probably divergent")
out <- c("# integrand\tlower\tupper\tlimit\ttol\tvalue\tabserr\tcode")
for (c in qc) {
  r <- integrate(fs[[c[[1]]]], c[[2]], c[[3]], subdivisions = c[[4]],
                 rel.tol = c[[5]], abs.tol = c[[5]], stop.on.error = FALSE)
  out <- c(out, sprintf("%s\t%.17g\t%.17g\t%d\t%.17g\t%.17g\t%.17g\t%d", c[[1]], c[[2]],
                        c[[3]], c[[4]], c[[5]], r$value, r$abs.error,
                        match(r$message, codes) - 1))
}
writeLines(out, "integrate_ref.tsv")

# Adjusted p-values of 1-df chi-square statistics (set.seed fixed)
set.seed(11)
stat <- c(round(rchisq(40, 1) * 1.3, 6), 0, 25.5, 12.25)
p <- pchisq(stat, 1, lower.tail = FALSE)
out <- c("# stat\tp\tbonferroni\tholm\tBH\tBY")
out <- c(out, sprintf("%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g", stat, p,
  p.adjust(p, "bonferroni"), p.adjust(p, "holm"), p.adjust(p, "BH"), p.adjust(p, "BY")))
writeLines(out, "padjust_ref.tsv")

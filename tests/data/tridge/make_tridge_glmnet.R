# glmnet (alpha = 0) fits of the single-lambda designs: the penalty
# lambda |b|^2 on the summed log-likelihood is glmnet's lambda 2 lambda / n
# on the mean; no standardisation, tight threshold.  Output: intercept and
# coefficients, one a line.
suppressMessages(library(glmnet))
for (name in c("primal", "dual")) {
	d <- as.matrix(read.table(sprintf("one_%s.txt", name)))
	y <- d[, 1]; G <- d[, -1]; n <- nrow(d)
	lam <- as.numeric(readLines(sprintf("ref_one_%s.txt", name))[1])
	f <- glmnet(G, y, family = "binomial", alpha = 0, lambda = 2 * lam / n, standardize = FALSE,
		thresh = 1e-14, maxit = 1e6)
	writeLines(c(sprintf("# glmnet %s", as.character(packageVersion("glmnet"))),
		sprintf("%.17g", as.numeric(coef(f)))), sprintf("ref_glmnet_%s.txt", name))
}

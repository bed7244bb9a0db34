# R side of make_refs.sh: args <raw genotype file> <fixture folder>
a <- commandArgs(TRUE)
raw <- read.table(a[1], header = TRUE, check.names = FALSE)
d <- read.table(file.path(a[2], "fx500.txt"), header = TRUE)
v <- read.table(file.path(a[2], "fx500.wt"), header = FALSE)
stopifnot(all(raw$IID == d$IID), all(v$V2 == d$IID))
w <- 1 / v$V3
G <- raw[, 7:ncol(raw)]
names(G) <- sub("_.*$", "", names(G))
out <- NULL
for (j in names(G)) {
	g <- G[[j]]
	f <- summary(lm(d$Y ~ d$C1 + d$C2 + g, weights = w))$coefficients
	out <- rbind(out, data.frame(VARIANT = j, BETA = f["g", 1], STAT = f["g", 3], P = f["g", 4],
		BETA_C1 = f[2, 1], STAT_C1 = f[2, 3], P_C1 = f[2, 4]))
}
write.table(format(out, digits = 15), file.path(a[2], "ref_fx500_weighted.tsv"), sep = "\t",
	quote = FALSE, row.names = FALSE)
# null models: coefficients and residuals
l0 <- lm(Y ~ C1 + C2, data = d)
g0 <- glm(I(B - 1) ~ C1 + C2, data = d, family = binomial)
cf <- data.frame(TERM = c("INTERCEPT", "C1", "C2"), LINEAR = coef(l0), LOGISTIC = coef(g0))
write.table(format(cf, digits = 15), file.path(a[2], "ref_fx500_beta0.tsv"), sep = "\t",
	quote = FALSE, row.names = FALSE)
rs <- data.frame(FID = d$FID, IID = d$IID, LINEAR = residuals(l0),
	LOGISTIC = residuals(g0, type = "deviance"))
write.table(format(rs, digits = 15), file.path(a[2], "ref_fx500_res0.tsv"), sep = "\t",
	quote = FALSE, row.names = FALSE)
# a small logistic fit for the unit test of the Newton-Raphson routine:
# coefficients and the deviance per residual degree of freedom
x <- c(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
y <- c(0, 0, 1, 0, 1, 0, 1, 1, 0, 1)
f <- glm(y ~ x, family = binomial, control = glm.control(epsilon = 1e-14, maxit = 50))
write.table(format(data.frame(B0 = coef(f)[1], B1 = coef(f)[2], DEVDF = f$deviance / f$df.residual), digits = 15),
	file.path(a[2], "ref_nr_small.tsv"), sep = "\t", quote = FALSE, row.names = FALSE)
# lasso paths of R glmnet (Debian r-cran-glmnet) on designs of the fx500
# data: the covariates and 20 variants (n >= P), the first 15 samples
# (n < P; there glmnet's default threshold leaves its own path 6e-3 off
# the exact one, so the reference is fitted to 1e-14), and the first design
# with a constant column added
suppressMessages(library(glmnet))
lasso_case <- function(name, y, X, thresh = 1e-7) {
	n <- nrow(X); P <- ncol(X)
	f <- glmnet(X, y, alpha = 1, nlambda = 100, lambda.min.ratio = if (n >= P) 1e-4 else 0.05,
		thresh = thresh, maxit = 1e7)
	write.table(format(cbind(y, X), digits = 17), file.path(a[2], paste0("lasso_", name, ".design")),
		quote = FALSE, row.names = FALSE, col.names = FALSE)
	write.table(format(cbind(f$lambda, t(as.matrix(coef(f)))), digits = 15),
		file.path(a[2], paste0("ref_lasso_", name, ".path")), quote = FALSE, row.names = FALSE, col.names = FALSE)
}
X <- cbind(d$C1, d$C2, as.matrix(G[, 1:20]))
lasso_case("full", d$Y, X)
lasso_case("small", d$Y[1:15], X[1:15, ], thresh = 1e-14)
lasso_case("const", d$Y, cbind(X[, 1:2], 1.5, X[, 3:22]))
cat(paste("glmnet", packageVersion("glmnet"), "\n"), file = file.path(a[2], "ref_versions_glmnet.txt"))
# lasso.res of the set-wise fits on fx500 with genes of 20 consecutive
# variants (--setconsec 20: SET1 = v0..v19, SET2 = v20..v39): one row per
# point and variant with a non-zero coefficient
rows <- NULL
for (s in 1:2) {
	vs <- names(G)[(20 * (s - 1) + 1):(20 * s)]
	f <- glmnet(cbind(d$C1, d$C2, as.matrix(G[, vs])), d$Y, alpha = 1, nlambda = 100, lambda.min.ratio = 1e-4)
	B <- as.matrix(coef(f))[-(1:3), , drop = FALSE]
	for (k in seq_along(f$lambda)) for (j in seq_along(vs)) if (B[j, k] != 0)
		rows <- rbind(rows, data.frame(SET = paste0("SET", s), VARIANT = vs[j], LAMBDA = f$lambda[k], BETA = B[j, k]))
}
write.table(format(rows, digits = 15), file.path(a[2], "ref_fx500_lasso.tsv"), sep = "\t", quote = FALSE,
	row.names = FALSE)

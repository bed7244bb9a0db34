# The peer of bench/run_tridge.sh: cv.glmnet(alpha = 0) over the same 100
# lambdas on glmnet's scale (2 lambda / n) with 5 fixed folds; prints the
# elapsed seconds of the call.  Argument: a PLINK --recode A table.
suppressMessages(library(glmnet))
d <- read.table(commandArgs(TRUE)[1], header = TRUE)
y <- d$PHENOTYPE - 1
G <- as.matrix(d[, -(1:6)])
n <- nrow(G)
G[is.na(G)] <- 0
lam <- exp(log(1000) + (0:99) * (log(0.001) - log(1000)) / 99) * 2 / n
fold <- rep(1:5, length.out = n)
t <- system.time(cv.glmnet(G, y, family = "binomial", alpha = 0, lambda = lam, foldid = fold,
	standardize = FALSE))
cat(t[["elapsed"]], "\n")

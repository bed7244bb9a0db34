# R side of make_refs.sh: args <deg raw> <fixture folder>.  Per pair of one
# variant of GA and one of GB (deg.set): the product term of lm /
# glm(binomial) of the phenotype on C1 g1 g2 g1*g2 (a missing genotype:
# the variant's mean, as the fits fill it); NA when R finds it aliased
a <- commandArgs(TRUE)
genes <- strsplit(readLines(file.path(a[2], "deg.set")), " ")
ga <- genes[[1]][-1]; gb <- genes[[2]][-1]
raw <- read.table(a[1], header = TRUE, check.names = FALSE)
G <- raw[, 7:ncol(raw)]
names(G) <- sub("_.*$", "", names(G))
d <- read.table(file.path(a[2], "deg.txt"), header = TRUE)
for (pheno in c("Y", "B")) {
	y <- d[[pheno]]
	bin <- pheno == "B"
	if (bin) y <- y - 1
	res <- NULL
	for (v1 in ga) for (v2 in gb) {
		g1 <- G[[v1]]; g2 <- G[[v2]]; p <- g1 * g2
		X <- data.frame(C1 = d$C1, g1 = g1, g2 = g2, p = p)
		f <- if (bin) glm(y ~ ., data = X, family = binomial, control = glm.control(epsilon = 1e-14, maxit = 100))
			else lm(y ~ ., data = X)
		cf <- summary(f)$coefficients
		r <- if ("p" %in% rownames(cf)) cf["p", ] else rep(NA, 4)
		res <- rbind(res, data.frame(VARIANT1 = v1, VARIANT2 = v2, BETA = r[1], SE = r[2], STAT = r[3], P = r[4]))
	}
	write.table(format(res, digits = 15), file.path(a[2], paste0("ref_gxg_", pheno, ".tsv")), sep = "\t",
		quote = FALSE, row.names = FALSE)
}

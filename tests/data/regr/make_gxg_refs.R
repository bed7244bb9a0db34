# R side of make_gxg_refs.sh: args <fx500 raw> <fxmiss raw> <fixture folder>
# Per pair of one variant of GA and one of GB (gxg_genes.txt): the product
# term of lm / glm(binomial) of the phenotype on [C1 C2] g1 g2 g1*g2
a <- commandArgs(TRUE)
genes <- strsplit(readLines(file.path(a[3], "gxg_genes.txt")), " ")
ga <- genes[[1]][-1]; gb <- genes[[2]][-1]
geno <- function(f) {
	raw <- read.table(f, header = TRUE, check.names = FALSE)
	G <- raw[, 7:ncol(raw)]
	names(G) <- sub("_.*$", "", names(G))
	G
}
# mode "avail": samples missing either genotype left out (lm's na.omit);
# "fill": a missing genotype is the variant's mean over all samples
pairs <- function(G, d, pheno, cov, mode, out, w = NULL) {
	y <- d[[pheno]]
	bin <- pheno == "B"
	if (bin) y <- y - 1
	if (mode == "fill") for (j in names(G)) G[[j]][is.na(G[[j]])] <- mean(G[[j]], na.rm = TRUE)
	res <- NULL
	for (v1 in ga) for (v2 in gb) {
		g1 <- G[[v1]]; g2 <- G[[v2]]; p <- g1 * g2
		X <- if (cov) data.frame(C1 = d$C1, C2 = d$C2, g1 = g1, g2 = g2, p = p) else data.frame(g1 = g1, g2 = g2, p = p)
		f <- if (bin) glm(y ~ ., data = X, family = binomial, control = glm.control(epsilon = 1e-14, maxit = 100))
			else lm(y ~ ., data = X, weights = w)
		cf <- summary(f)$coefficients
		n <- length(f$residuals)
		res <- rbind(res, data.frame(VARIANT1 = v1, VARIANT2 = v2, N = n, BETA = cf["p", 1], SE = cf["p", 2],
			STAT = cf["p", 3], P = cf["p", 4]))
	}
	write.table(format(res, digits = 15), file.path(a[3], out), sep = "\t", quote = FALSE, row.names = FALSE)
}
d500 <- read.table(file.path(a[3], "fx500.txt"), header = TRUE)
dmiss <- read.table(file.path(a[3], "fxmiss.txt"), header = TRUE)
G500 <- geno(a[1]); Gmiss <- geno(a[2])
v <- read.table(file.path(a[3], "fx500.wt"), header = FALSE)
stopifnot(all(v$V2 == d500$IID))
pairs(G500, d500, "Y", TRUE, "avail", "ref_gxg_fx500_Y_cov.tsv")
pairs(G500, d500, "B", TRUE, "avail", "ref_gxg_fx500_B_cov.tsv")
pairs(G500, d500, "Y", TRUE, "avail", "ref_gxg_fx500_Y_weighted.tsv", w = 1 / v$V3)
pairs(Gmiss, dmiss, "Y", TRUE, "avail", "ref_gxg_fxmiss_Y_cov_avail.tsv")
pairs(Gmiss, dmiss, "B", TRUE, "avail", "ref_gxg_fxmiss_B_cov_avail.tsv")
pairs(Gmiss, dmiss, "Y", TRUE, "fill", "ref_gxg_fxmiss_Y_cov_fill.tsv")
pairs(Gmiss, dmiss, "B", FALSE, "fill", "ref_gxg_fxmiss_B_fill.tsv")

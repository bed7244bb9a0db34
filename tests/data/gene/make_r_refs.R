# References of the burden statistics under --indep from R's own tests, on
# the fixture of make_gene.py (read here from gene.bed/.bim/.fam):
#   r_indep.tsv  per gene (the autosomal genes; every variant kept):
#     CMC   chisq.test(table(carrier, case), correct = FALSE) statistic, a
#           carrier having a present non-zero genotype at some variant
#     CLP   (N - 1) cor(q, case)^2, q the allele sum with a missing
#           genotype counted as twice the variant's frequency
#     T2    (n - 2) x the Hotelling-Lawley trace of manova(V ~ case), V the
#           common variants (frequency >= 0.01) and one indicator of a
#           present non-zero rare genotype; DF the rank of V's pooled
#           covariance (a constant variable, which adds nothing to the
#           pseudo-inverse form, is left out)
#     YATES, FISHER, MINEXP  with every variant rare (--raremaf 0.5): the
#           2 x 2 table of carriers, chisq.test(correct = TRUE), fisher.test
#           and the smallest expected count
# Run: Rscript make_r_refs.R (in this folder).
bim <- read.table("gene.bim", stringsAsFactors = FALSE)
fam <- read.table("gene.fam", stringsAsFactors = FALSE)
tr <- read.table("traits.txt", header = TRUE, stringsAsFactors = FALSE)
n <- nrow(fam); m <- nrow(bim)
raw <- readBin("gene.bed", "raw", n = 3 + m * ceiling(n / 4))
G <- matrix(NA_real_, n, m)
nb <- ceiling(n / 4)
for (v in 1:m) {
  by <- as.integer(raw[3 + (v - 1) * nb + 1:nb])
  for (i in 1:n) {
    c <- bitwAnd(bitwShiftR(by[(i - 1) %/% 4 + 1], 2 * ((i - 1) %% 4)), 3)
    G[i, v] <- c(0, NA, 1, 2)[c + 1]   # copies of A2: 00 none, 01 missing, 10 one, 11 two
  }
}
# the counted allele is the second one (A2, the rarer one here)
case <- tr$B[match(paste(fam$V1, fam$V2), paste(tr$FID, tr$IID))] == 2
genes <- read.table("genes.txt", stringsAsFactors = FALSE, fill = TRUE)
out <- NULL
for (g in seq_len(nrow(genes))) {
  idx <- match(unlist(genes[g, -1]), bim$V2)
  idx <- idx[!is.na(idx)]
  if (any(bim$V1[idx] != 1)) next
  X <- G[, idx, drop = FALSE]
  f <- colMeans(X, na.rm = TRUE) / 2
  Xi <- X
  for (k in seq_along(idx)) Xi[is.na(Xi[, k]), k] <- 2 * f[k]
  carrier <- apply(X, 1, function(r) any(!is.na(r) & r > 0))
  cmc <- unname(chisq.test(table(carrier, case), correct = FALSE)$statistic)
  q <- rowSums(Xi)
  clp <- (n - 1) * cor(q, as.numeric(case))^2
  common <- f >= 0.01
  V <- Xi[, common, drop = FALSE]
  if (any(!common)) V <- cbind(V, as.numeric(apply(X[, !common, drop = FALSE], 1, function(r) any(!is.na(r) & r != 0))))
  T2 <- NA; df <- NA
  V <- V[, apply(V, 2, var) > 0, drop = FALSE]   # a constant variable adds nothing to T2
  if (ncol(V) >= 2) {
    fit <- manova(V ~ case)
    T2 <- (n - 2) * summary(fit, test = "Hotelling-Lawley")$stats[1, 2]
    Sp <- ((sum(case) - 1) * cov(V[case, ]) + (sum(!case) - 1) * cov(V[!case, ])) / (n - 2)
    ev <- eigen(Sp, symmetric = TRUE)$values
    df <- sum(ev > max(ev) * 1e-10)
  }
  rare1 <- apply(X, 1, function(r) any(!is.na(r) & r != 0))
  tb <- table(factor(rare1, c(TRUE, FALSE)), factor(case, c(TRUE, FALSE)))
  yates <- suppressWarnings(unname(chisq.test(tb, correct = TRUE)$statistic))
  fisher <- fisher.test(tb)$p.value
  minexp <- min(outer(rowSums(tb), colSums(tb)) / sum(tb))
  out <- rbind(out, data.frame(GENE = genes[g, 1], CMC = cmc, CLP = clp, T2 = T2, DF = df,
    YATES = yates, FISHER = fisher, MINEXP = minexp))
}
write.table(format(out, digits = 10), "r_indep.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
cat(R.version.string, "\n", file = "r_indep.version")

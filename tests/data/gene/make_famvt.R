# Family VT p-values from R's mvtnorm: for each gene of famvt_R.txt (made by
# make_ref.py: name, Zmax, order m, the m x m correlation of the cumulative
# statistics), P = 1 - P(|Z_i| <= Zmax for all i), Z ~ N(0, R).
# Run: Rscript make_famvt.R (in this folder); writes ref_famvt.tsv.
library(mvtnorm)
set.seed(1)
out <- NULL
for (l in readLines("famvt_R.txt")) {
  f <- strsplit(l, " ")[[1]]
  zm <- as.numeric(f[2]); m <- as.integer(f[3])
  R <- matrix(as.numeric(f[4:(3 + m * m)]), m, m)
  p <- if (m == 1) 2 * pnorm(-zm) else
    1 - pmvnorm(lower = rep(-zm, m), upper = rep(zm, m), corr = R, algorithm = GenzBretz(abseps = 1e-6, maxpts = 1e6))[1]
  out <- rbind(out, data.frame(GENE = f[1], P_FAMVT = p))
}
write.table(format(out, digits = 8), "ref_famvt.tsv", sep = "\t", quote = FALSE, row.names = FALSE)
cat(R.version.string, "mvtnorm", as.character(packageVersion("mvtnorm")), "\n", file = "ref_famvt.version")

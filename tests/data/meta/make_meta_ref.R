# The same combinations by R's metap (sumlog, sumz with weights 1/SE)
suppressMessages(library(metap))
ld <- function(f) read.table(f, header = TRUE, stringsAsFactors = FALSE)
S <- lapply(1:3, function(i) ld(sprintf("study%d.txt", i)))
common <- sort(Reduce(intersect, lapply(S, function(s) s$SNP)), method = "radix")
cat("# metap", as.character(packageVersion("metap")), "\n")
for (k in common) {
	p <- sapply(S, function(s) s$P[s$SNP == k]); w <- sapply(S, function(s) 1 / s$SE[s$SNP == k])
	cat(sprintf("%s %.12e %.12e\n", k, sumlog(p)$p, sumz(p, weights = w)$p))
}

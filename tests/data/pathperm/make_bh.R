# Benjamini-Hochberg q-values of the p-values in pathperm_expect.txt
# (record maxt.p) with R's p.adjust; writes bh_R.txt.  Run once with
# Rscript from this directory after make_pathperm.py.
lines <- readLines("pathperm_expect.txt")
i <- grep("^maxt.p ", lines)
p <- as.numeric(strsplit(lines[i + 1], " ")[[1]])
q <- p.adjust(p, method = "BH")
con <- file("bh_R.txt", "w")
writeLines(sprintf("# made by make_bh.R with %s", R.version.string), con)
writeLines(sprintf("maxt.q %d", length(q)), con)
writeLines(paste(sprintf("%.17g", q), collapse = " "), con)
close(con)
